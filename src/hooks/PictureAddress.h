#pragma once

#include <string>
#include <string_view>

// How a picture object's address is read: whether it is blank, which decoder its extension picks
// and whether it asks for the TLS transport. The address itself is never altered.

enum class PictureDecoder { None, Jpeg, Gif, Bitmap, Png };

// True when nothing but bytes of code 32 or below is left once both ends are stripped of them.
[[nodiscard]] bool isBlankPictureAddress(std::string_view address);

// The text from the last "." to the end, upper-cased (a-z only), query string and "/" included;
// empty when there is no "." or a "\" or ":" stands after the last one.
[[nodiscard]] std::string pictureAddressExtension(std::string_view address);

// ".JPG", ".GIF", ".BMP" and ".PNG" exactly; anything else (".JPEG", ".PNG?V=2") decodes nothing.
[[nodiscard]] PictureDecoder decoderForExtension(std::string_view extension);

// Exactly "https" in lower case as the first five characters.
[[nodiscard]] bool pictureAddressWantsTls(std::string_view address);
