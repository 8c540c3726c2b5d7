/*
 * Refreshes picture objects from what their listeners left: loadLinkedPicture replaces an object's
 * picture with the bytes of its FileLink file, and refreshCompiledPicture updates a compiled
 * picture item when the picture's property text changed. Each changed picture is measured,
 * appended to the pictures table and given a draw rectangle from its stretch, aspect and centring
 * options.
 */
#include "report/engine/PictureRefresh.h"

#include "base/Error.h"
#include "report/engine/PictureSize.h"
#include "report/model/Component.h"
#include "report/model/ObjectOptions.h"
#include "report/model/Picture.h"

#include <fstream>
#include <iterator>

namespace velkaro::report {

namespace {

std::optional<std::string> readLinkedFile(const std::string& path) {
    // The file's size is taken by seeking to its end, so no read begins for a file over the limit
    // or one whose size cannot be told.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > kMaximumLinkedFileBytes)
        return std::nullopt;
    in.seekg(0, std::ios::beg);
    std::string bytes(size_t(size), '\0');
    if (!in.read(bytes.data(), size))
        return std::nullopt;
    return bytes;
}

std::string currentImage(const Component& component) {
    // A picture that cannot be read counts as no picture rather than stopping preparation.
    try {
        if (std::optional<Picture> picture = readPicture(component))
            return std::move(picture->image);
    } catch (const Error&) {
    }
    return {};
}

} // namespace

void loadLinkedPicture(Component& object) {
    const std::string link(object.attribute("FileLink"));
    if (link.empty())
        return;
    const std::optional<std::string> bytes = readLinkedFile(link);
    // An unreadable or oversized file writes an empty picture, so the object prints without one.
    writePicture(object, bytes ? pictureFromImage(*bytes) : Picture{});
}

void refreshCompiledPicture(CompiledObject& object, std::vector<PictureResource>& pictures) {
    // The property text tells whether anything changed without decoding the picture again.
    const std::string* source = object.component->findAttribute("Picture.PropData");
    // A missing attribute counts as an empty source, so an object that never had a picture stays
    // unchanged.
    if (source ? *source == object.pictureSource : object.pictureSource.empty())
        return;
    object.pictureSource = source ? *source : std::string();
    PictureItem& item = object.picture;
    // The old index is dropped first, so an image of unknown format or without size leaves the
    // item with no picture.
    item.picture = kNoIndex;
    const std::string image = currentImage(*object.component);
    const PictureSize size = pictureSize(image);
    if (size.format.empty() || size.width <= 0 || size.height <= 0)
        return;
    pictures.push_back({size.format, image, size.width, size.height});
    item.picture = uint32_t(pictures.size() - 1);
    const PictureOptions options = readPictureOptions(*object.component);
    item.box = object.box;
    item.setDrawRectangle(pictureDrawRectangle(item.box, size.width, size.height, options.stretched,
                                               options.keepAspectRatio, options.center));
}

} // namespace velkaro::report
