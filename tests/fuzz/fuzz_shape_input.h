#pragma once
// How one fuzz input carries the files of a shapefile: the bytes of the
// ".shp", then, each after the separator, the ".shx" and the ".dbf". Without
// a ".shx" part (or with an empty one) the index is made from the record
// headers of the ".shp", so that a mutated ".shp" still reaches its shapes;
// without a ".dbf" part there is no table.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

// Eight bytes that do not occur in the seeds' files.
inline const QByteArray kShapeInputSeparator = QByteArrayLiteral("\xF0\x9F\x97\xBA-shp-");

struct ShapeInput {
    QByteArray shp;
    QByteArray shx;
    std::optional<QByteArray> dbf;
};

inline QByteArray JoinShapeInput(const QByteArray &shp, const QByteArray &shx, const QByteArray &dbf)
{
    return shp + kShapeInputSeparator + shx + kShapeInputSeparator + dbf;
}

inline quint32 BigEndian32(const QByteArray &bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16
        | quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

inline void AppendBigEndian32(QByteArray &bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(value >> shift));
}

// The index of the records the ".shp" holds: its 100-byte header with the
// index's length, then offset and length of each record, in 16-bit words.
inline QByteArray DeriveShx(const QByteArray &shp)
{
    QByteArray records;
    qsizetype at = 100;
    while (at + 8 <= shp.size() && records.size() < 8 * 100000) {
        const quint32 words = BigEndian32(shp, at + 4);
        AppendBigEndian32(records, quint32(at / 2));
        AppendBigEndian32(records, words);
        const qint64 next = qint64(at) + 8 + qint64(words) * 2;
        if (next > shp.size())
            break;
        at = qsizetype(next);
    }
    QByteArray shx = shp.left(100);
    shx.resize(100, '\0');
    shx.remove(24, 4);
    QByteArray length;
    AppendBigEndian32(length, quint32((100 + records.size()) / 2));
    shx.insert(24, length);
    return shx + records;
}

inline ShapeInput SplitShapeInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    ShapeInput parts;
    const qsizetype first = input.indexOf(kShapeInputSeparator);
    parts.shp = first < 0 ? QByteArray(input) : input.left(first);
    if (first >= 0) {
        const qsizetype rest = first + kShapeInputSeparator.size();
        const qsizetype second = input.indexOf(kShapeInputSeparator, rest);
        parts.shx = second < 0 ? input.mid(rest) : input.mid(rest, second - rest);
        if (second >= 0)
            parts.dbf = input.mid(second + kShapeInputSeparator.size());
    }
    if (parts.shx.isEmpty())
        parts.shx = DeriveShx(parts.shp);
    return parts;
}
