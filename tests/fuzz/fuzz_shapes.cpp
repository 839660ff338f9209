// libFuzzer harness of the shapefile and dBase reader: whatever the files of
// an export hold, measuring a shape and looking up a key must neither crash
// nor answer an area that is negative or not a number.
#include "exchange/core/AndiExchange.h"

#include "fuzz_shape_input.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const QTemporaryDir &Folder()
{
    static const QTemporaryDir folder;
    return folder;
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ShapeInput input = SplitShapeInput(data, size);
    const QString base = Folder().filePath("teilschlaege");
    if (!Write(base + ".shp", input.shp) || !Write(base + ".shx", input.shx))
        std::abort();
    QFile::remove(base + ".dbf");
    if (input.dbf && !Write(base + ".dbf", *input.dbf))
        std::abort();

    for (const int index : {0, 1, 2, -1, std::numeric_limits<int>::max()}) {
        const std::optional<double> area = ShapeArea(base + ".shp", index);
        if (area && !(std::isfinite(*area) && *area >= 0))
            std::abort();
        if (area)
            (void)SquareMetresToHectareFixed(*area);
    }
    for (const int column : {0, 1, 3})
        for (const qint64 key : {qint64(0), qint64(12), std::numeric_limits<qint64>::min()})
            if (FindDbfRecord(base + ".dbf", column, key) < -1)
                std::abort();
    return 0;
}
