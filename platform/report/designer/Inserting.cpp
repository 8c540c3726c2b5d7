/*
 * Builds new template components for the designer's insert actions and places them in the report
 * tree. A static table of insertable kinds gives each class its group and default size.
 * makeComponent turns a kind into a named component with defaults, and insertObject and insertBand
 * wrap that in one undo step: they position the component, attach it to its container, set the
 * selection and notify the document. Names are unique without regard to ASCII case across the
 * whole report: collectNames gathers every lowercased name under the root, and freeName appends
 * the lowest free number to a base. giveFreshNames applies the same scheme to a subtree that is
 * not yet in the report.
 */
#include "report/designer/Inserting.h"

#include "report/model/Layout.h"
#include "report/model/ObjectOptions.h"
#include "report/model/Picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace velkaro::report::designer {

namespace {

using Group = InsertKind::Group;

// Template units per millimetre: 96 units per inch divided by 25.4 mm per inch, about 3.78.
constexpr double kUnitsPerMillimetre = 96.0 / 25.4;

// Decides which kinds get the default font in makeComponent: every dialog control, plus the memo,
// system memo and barcode objects.
bool showsText(const InsertKind& kind) {
    return kind.group == Group::DialogControl || kind.className == "TfrxMemoView" ||
           kind.className == "TfrxSysMemoView" || kind.className == "TfrxBarCodeView";
}

// Lowercases each name so lookups ignore ASCII case, which makes "Memo1" and "MEMO1" clash.
// Unnamed components are skipped, and the callback returns true so the walk covers every
// descendant.
void collectNames(const Component& root, std::set<std::string>& names) {
    walkTree(root, [&names](const Component& component, size_t) {
        if (!component.name().empty()) {
            std::string lower(component.name());
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
                return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
            });
            names.insert(std::move(lower));
        }
        return true;
    });
}

// Lowercases ASCII only; every other byte stays as it is, so two names that differ only in
// non-ASCII capitals are not treated as equal.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Tries base1, base2 and so on, and returns the first whose lowercased form was not yet in taken.
// The insert also reserves that name, so repeated calls on the same set give distinct names: with
// taken {"memo1","memo3"} and base "Memo", the first call returns "Memo2" and the next returns
// "Memo4". The loop has no upper bound.
std::string freeName(std::set<std::string>& taken, std::string_view base) {
    for (int number = 1;; ++number) {
        std::string candidate = std::string(base) + std::to_string(number);
        if (taken.insert(lowered(candidate)).second)
            return candidate;
    }
}

// Keeps two decimals: 12.345678 becomes 12.35.
double rounded(double value) {
    return std::round(value * 100.0) / 100.0;
}

} // namespace

// Built once on the first call and kept for the program's life, so the pointers that
// findInsertKind returns into it stay valid. A band's width of 0 is replaced by insertBand with
// the page's printable width.
const std::vector<InsertKind>& insertKinds() {
    static const std::vector<InsertKind> kinds = {
        {"TfrxReportTitle", "Título del reporte", Group::Band, 0, 37.8},
        {"TfrxReportSummary", "Resumen del reporte", Group::Band, 0, 37.8},
        {"TfrxPageHeader", "Encabezado de página", Group::Band, 0, 37.8},
        {"TfrxPageFooter", "Pie de página", Group::Band, 0, 37.8},
        {"TfrxHeader", "Encabezado", Group::Band, 0, 22.68},
        {"TfrxFooter", "Pie", Group::Band, 0, 22.68},
        {"TfrxMasterData", "Datos maestros", Group::Band, 0, 18.9},
        {"TfrxDetailData", "Datos de detalle", Group::Band, 0, 18.9},
        {"TfrxSubdetailData", "Datos de subdetalle", Group::Band, 0, 18.9},
        {"TfrxDataBand4", "Datos nivel 4", Group::Band, 0, 18.9},
        {"TfrxDataBand5", "Datos nivel 5", Group::Band, 0, 18.9},
        {"TfrxDataBand6", "Datos nivel 6", Group::Band, 0, 18.9},
        {"TfrxGroupHeader", "Encabezado de grupo", Group::Band, 0, 22.68},
        {"TfrxGroupFooter", "Pie de grupo", Group::Band, 0, 22.68},
        {"TfrxChild", "Banda hija", Group::Band, 0, 18.9},
        {"TfrxColumnHeader", "Encabezado de columna", Group::Band, 0, 22.68},
        {"TfrxColumnFooter", "Pie de columna", Group::Band, 0, 22.68},
        {"TfrxOverlay", "Superposición", Group::Band, 0, 37.8},
        {"TfrxMemoView", "Texto", Group::ReportObject, 94.49, 18.9},
        {"TfrxSysMemoView", "Texto del sistema", Group::ReportObject, 94.49, 18.9},
        {"TfrxPictureView", "Imagen", Group::ReportObject, 94.49, 94.49},
        {"TfrxLineView", "Línea", Group::ReportObject, 94.49, 0},
        {"TfrxShapeView", "Figura", Group::ReportObject, 94.49, 56.69},
        {"TfrxBarCodeView", "Código de barras", Group::ReportObject, 94.49, 37.8},
        {"TfrxCheckBoxView", "Casilla", Group::ReportObject, 18.9, 18.9},
        {"TfrxSubreport", "Subreporte", Group::ReportObject, 94.49, 18.9},
        {"TfrxButtonControl", "Botón", Group::DialogControl, 75, 25},
        {"TfrxLabelControl", "Etiqueta", Group::DialogControl, 60, 16},
        {"TfrxEditControl", "Cuadro de edición", Group::DialogControl, 121, 21},
        {"TfrxMemoControl", "Memo", Group::DialogControl, 185, 89},
        {"TfrxCheckBoxControl", "Casilla de verificación", Group::DialogControl, 97, 17},
        {"TfrxRadioButtonControl", "Botón de opción", Group::DialogControl, 97, 17},
        {"TfrxComboBoxControl", "Lista desplegable", Group::DialogControl, 145, 21},
        {"TfrxListBoxControl", "Lista", Group::DialogControl, 121, 97},
        {"TfrxDateEditControl", "Fecha", Group::DialogControl, 145, 21},
        {"TfrxGroupBoxControl", "Grupo", Group::DialogControl, 185, 105},
        {"TfrxPanelControl", "Panel", Group::DialogControl, 185, 41},
    };
    return kinds;
}

// Linear search by exact, case-sensitive class name; nullptr when the table has no such class.
const InsertKind* findInsertKind(std::string_view className) {
    for (const InsertKind& kind : insertKinds())
        if (kind.className == className)
            return &kind;
    return nullptr;
}

// Strips a leading "Tfrx", then a trailing "View", then a trailing "Control", each ending only
// when something would remain. "TfrxMemoView" gives "Memo" and "TfrxButtonControl" gives "Button".
// Only a bare "Tfrx" or an empty class name leads to the "Objeto" fallback.
std::string baseNameOf(std::string_view className) {
    std::string base(className);
    if (base.starts_with("Tfrx"))
        base.erase(0, 4);
    for (const std::string_view ending : {"View", "Control"})
        if (base.size() > ending.size() && base.ends_with(ending))
            base.erase(base.size() - ending.size());
    return base.empty() ? std::string("Objeto") : base;
}

// Collects the names afresh on each call, so the cost grows with the size of the report.
std::string uniqueName(const Component& root, std::string_view base) {
    std::set<std::string> taken;
    collectNames(root, taken);
    return freeName(taken, base);
}

// taken starts with the report's names and grows with every name kept or given inside subtree, so
// two equal names within the subtree are also separated.
void giveFreshNames(const Component& root, Component& subtree) {
    std::set<std::string> taken;
    collectNames(root, taken);
    walkTree(subtree, [&taken](Component& component, size_t) {
        const std::string name(component.name());
        if (name.empty())
            return true;
        // A name not used anywhere yet is kept unchanged and reserved for the rest of the walk.
        if (taken.insert(lowered(name)).second)
            return true;
        // Trailing digits are dropped to find the base, so "Memo3" gives "Memo". A name made only
        // of digits, such as "12", falls back to the class's base name.
        size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        const std::string base = digits > 0 ? name.substr(0, digits) : baseNameOf(component.className());
        component.setName(freeName(taken, base));
        return true;
    });
}

// The component starts at (0, 0) and is not attached to root; root serves only to pick a name that
// is free in it.
std::unique_ptr<Component> makeComponent(const InsertKind& kind, const Component& root) {
    auto component = std::make_unique<Component>(std::string(kind.className));
    // The name is kept in a local so that the controls whose caption starts as their name get the
    // same string.
    const std::string name = uniqueName(root, baseNameOf(kind.className));
    component->setName(name);
    component->setLeft(0);
    component->setTop(0);
    component->setWidth(kind.width);
    component->setHeight(kind.height);
    if (showsText(kind)) {
        // The designer's default font: Arial, height -13.
        for (const auto& [property, value] : {std::pair{"Font.Charset", "1"},
                                              {"Font.Color", "0"},
                                              {"Font.Height", "-13"},
                                              {"Font.Name", "Arial"},
                                              {"Font.Style", "0"}})
            component->setAttribute(property, value);
        // Written after the font attributes, on every kind that showsText accepts.
        component->setBoolean("ParentFont", false);
    }
    // Per-class defaults. A class not listed here keeps only its name, position, size and any font
    // set above.
    const std::string_view type = kind.className;
    if (type == "TfrxMemoView")
        component->setText("");
    else if (type == "TfrxSysMemoView")
        component->setText("[Date]");
    else if (type == "TfrxBarCodeView") {
        component->setAttribute("BarType", "bcCode39");
        component->setAttribute("Text", "12345678");
    } else if (type == "TfrxCheckBoxView")
        component->setBoolean("Checked", true);
    else if (type == "TfrxShapeView")
        component->setAttribute("Shape", "skRectangle");
    else if (type == "TfrxLineView")
        component->setBoolean("Diagonal", false);
    else if (type == "TfrxButtonControl" || type == "TfrxLabelControl" || type == "TfrxCheckBoxControl" ||
             type == "TfrxRadioButtonControl" || type == "TfrxGroupBoxControl" || type == "TfrxPanelControl")
        component->setAttribute("Caption", name);
    else if (type == "TfrxEditControl" || type == "TfrxComboBoxControl")
        component->setAttribute("Text", "");
    return component;
}

// Dialog controls fit only a dialog page and bands only a report page; any other kind fits only a
// container whose class is a band kind.
bool fitsInto(const InsertKind& kind, const Component& container) {
    if (kind.group == Group::DialogControl)
        return componentKind(container.className()) == ComponentKind::DialogPage;
    if (kind.group == Group::Band)
        return componentKind(container.className()) == ComponentKind::ReportPage;
    return bandKind(container.className()).has_value();
}

Component& insertObject(DesignerDocument& document, const InsertKind& kind, Component& container, double left,
                        double top, const std::string& pictureBytes) {
    // Recorded before any change, so the whole insert, including a subreport's new page, undoes as
    // one step.
    document.recordUndoStep();
    Component& root = document.report().root();
    std::unique_ptr<Component> made = makeComponent(kind, root);
    // Rounded to two decimals, like the positions that PageView writes during drags.
    made->setLeft(rounded(left));
    made->setTop(rounded(top));
    // An empty pictureBytes leaves the component without a picture.
    if (!pictureBytes.empty())
        writePicture(*made, pictureFromImage(pictureBytes));
    if (kind.className == "TfrxSubreport") {
        // The subreport's own page, after the last report page, with the designer's page settings.
        auto page = std::make_unique<Component>("TfrxReportPage");
        // The page name is chosen from the names in root at this point; the subreport itself is
        // not attached yet.
        page->setName(uniqueName(root, "Page"));
        for (const auto& [property, value] : {std::pair{"PaperWidth", 210.0},
                                              {"PaperHeight", 297.0},
                                              {"PaperSize", 9.0},
                                              {"LeftMargin", 10.0},
                                              {"RightMargin", 10.0},
                                              {"TopMargin", 10.0},
                                              {"BottomMargin", 10.0}})
            page->setNumber(property, value);
        // The subreport records its page by name, so the two stay linked only while the page keeps
        // that name.
        made->setAttribute("Page", std::string(page->name()));
        // after ends one past the last report page, or stays 0 when the root has none. The new
        // page therefore goes right behind the last report page and before any other children that
        // follow it.
        size_t after = 0;
        for (size_t i = 0; i < root.childCount(); ++i)
            if (componentKind(root.child(i).className()) == ComponentKind::ReportPage)
                after = i + 1;
        root.insertChild(after, std::move(page));
    }
    // Appended as the container's last child. The selection then holds the placed reference, since
    // made is empty after the move.
    Component& placed = container.appendChild(std::move(made));
    document.setSelection({&placed});
    document.changed();
    return placed;
}

Component& insertBand(DesignerDocument& document, const InsertKind& kind, Component& page,
                      const std::string& datasetComponentName, const std::string& datasetUserName) {
    document.recordUndoStep();
    std::unique_ptr<Component> band = makeComponent(kind, document.report().root());
    // lowest is the bottom edge of the lowest band, or 0 on a page without bands, which puts the
    // first band at top 18.9.
    double lowest = 0;
    for (const Component* existing : DesignerDocument::bandsOf(page))
        lowest = std::max(lowest, existing->top() + existing->height());
    // Room above each band for its caption, as the bands of a page are drawn apart.
    band->setTop(rounded(lowest + 18.9));
    const PageSetup setup = readPageSetup(page);
    // Paper width minus both margins, in millimetres, converted to units: 210 − 10 − 10 = 190 mm
    // gives 190 × 3.7795 ≈ 718.11.
    band->setWidth(rounded((setup.paperWidth - setup.leftMargin - setup.rightMargin) * kUnitsPerMillimetre));
    const std::optional<BandKind> bandType = bandKind(kind.className);
    if (bandType && isDataBand(*bandType)) {
        // A data band is bound only when a user name is given; a component name alone is ignored.
        // DataSet takes the component name when there is one and otherwise the user name.
        if (!datasetUserName.empty()) {
            band->setAttribute("DataSet",
                               datasetComponentName.empty() ? datasetUserName : datasetComponentName);
            band->setAttribute("DataSetName", datasetUserName);
        }
        // Set on every data band, bound or not.
        band->setInteger("RowCount", 0);
    }
    Component& placed = page.appendChild(std::move(band));
    // Clears the selection instead of selecting the new band.
    document.setSelection({});
    document.changed();
    return placed;
}

} // namespace velkaro::report::designer
