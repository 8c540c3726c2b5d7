// The document outline (bookmarks): one object per node, linked as the file format asks.
#include "report/pdf/PdfDocument.h"
#include "report/pdf/PdfSyntax.h"

namespace velkaro::report::pdf {

namespace {

// pages and heights are both indexed by node.page; only the size of pages is checked.
struct Writer {
    ObjectWriter& writer;
    const std::vector<int>& pages;
    const std::vector<double>& heights;

    // Writes the nodes under `parent`; returns (first, last, count of visible descendants).
    std::tuple<int, int, int> children(const std::vector<OutlineNode>& nodes, int parent) {
        // A node whose page is out of range is dropped together with its whole subtree.
        std::vector<const OutlineNode*> kept;
        for (const OutlineNode& node : nodes)
            if (node.page >= 0 && size_t(node.page) < pages.size())
                kept.push_back(&node);
        std::vector<int> objects;
        // All sibling numbers are reserved before any child's, so each node can name its /Prev and
        // /Next. Children get higher numbers and are written before their parent.
        for (size_t i = 0; i < kept.size(); ++i)
            objects.push_back(writer.reserve());
        // The count starts with the kept siblings and adds every descendant, so every node is
        // treated as open. The total is returned to the parent.
        int count = int(kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            const OutlineNode& node = *kept[i];
            const auto [first, last, descendants] = children(node.children, objects[i]);
            count += descendants;
            std::string body = "<</Title";
            appendTextString(body, node.title);
            body.append("/Parent ");
            appendInteger(body, parent);
            body.append(" 0 R");
            if (i > 0) {
                body.append("/Prev ");
                appendInteger(body, objects[i - 1]);
                body.append(" 0 R");
            }
            if (i + 1 < kept.size()) {
                body.append("/Next ");
                appendInteger(body, objects[i + 1]);
                body.append(" 0 R");
            }
            // first is 0 only when no child was kept, so a node without children gets no /First,
            // /Last or /Count.
            if (first) {
                body.append("/First ");
                appendInteger(body, first);
                body.append(" 0 R/Last ");
                appendInteger(body, last);
                body.append(" 0 R/Count ");
                appendInteger(body, descendants);
            }
            body.append("/Dest[");
            appendInteger(body, pages[size_t(node.page)]);
            body.append(" 0 R/XYZ 0 ");
            // The destination top is the page height minus node.y, scaled by 0.75, which turns the
            // top-down y into PDF's upward axis. A null zoom keeps the reader's current zoom.
            appendNumber(body, (heights[size_t(node.page)] - node.y) * 0.75);
            body.append(" null]>>");
            writer.writeObject(objects[i], body);
        }
        if (objects.empty())
            return {0, 0, 0};
        return {objects.front(), objects.back(), count};
    }
};

} // namespace

int PdfDocument::writeOutline() {
    // With no outline, no root object is created and 0 is returned.
    if (outline_.empty())
        return 0;
    const int root = writer_.reserve();
    Writer outlineWriter{writer_, pageObjects_, pageHeights_};
    // Top-level nodes name the root as their parent; the root is reserved first but written last.
    const auto [first, last, count] = outlineWriter.children(outline_, root);
    std::string body = "<</Type/Outlines";
    if (first) {
        body.append("/First ");
        appendInteger(body, first);
        body.append(" 0 R/Last ");
        appendInteger(body, last);
        body.append(" 0 R/Count ");
        appendInteger(body, count);
    }
    body.append(">>");
    writer_.writeObject(root, body);
    return root;
}

} // namespace velkaro::report::pdf
