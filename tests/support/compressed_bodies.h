#pragma once

#include <QByteArray>

// Bodies with a Content-Encoding, made for tests.
namespace CompressedBodies {

// data as a gzip stream.
QByteArray gzip(const QByteArray &data);
// A gzip stream of inflatedBytes zero bytes (a multiple of 1 MiB), about a
// thousandth of that long: made in milliseconds from one repeated block.
QByteArray gzipOfZeros(qint64 inflatedBytes);

} // namespace CompressedBodies
