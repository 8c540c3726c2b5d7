// Fuzz target: taking one face out of a font collection. The first byte picks the face; the rest
// is the file. The result is empty, the file itself, or a font whose tables all lie inside it.
#include "report/render/RawFontCache.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int faceIndex = data[0] % 4;
    const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray face = velkaro::report::render::extractCollectionFace(file, faceIndex);
    if (face.isEmpty() || face == file)
        return 0;
    if (face.size() < 12)
        std::abort();
    const qsizetype tables = qFromBigEndian<quint16>(face.constData() + 4);
    if (12 + 16 * tables > face.size())
        std::abort();
    for (qsizetype i = 0; i < tables; ++i) {
        const qsizetype offset = qFromBigEndian<quint32>(face.constData() + 12 + 16 * i + 8);
        const qsizetype length = qFromBigEndian<quint32>(face.constData() + 12 + 16 * i + 12);
        if (offset < 12 + 16 * tables || offset + length > face.size())
            std::abort();
    }
    return 0;
}
