#include "store/gzip.h"

#include <zlib.h>

#include <QString>

namespace kovit::store {

namespace {

// zlib's window with 16 added: a gzip header and trailer around the deflate stream; with 32
// added, inflate takes either wrapping.
constexpr int kGzipWindow = 15 + 16;
constexpr int kAnyWindow = 15 + 32;
constexpr int kChunk = 1 << 16;

QString Reason(const z_stream& stream, int status) {
  return stream.msg ? QString::fromLatin1(stream.msg) : QString("zlib status %1").arg(status);
}

}  // namespace

Expected<QByteArray> Gzipped(const QByteArray& bytes) {
  z_stream stream{};
  if (const int status =
          deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 9, Z_DEFAULT_STRATEGY);
      status != Z_OK) {
    return Error{"cannot compress: " + Reason(stream, status)};
  }
  QByteArray out;
  out.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  const QString why = Reason(stream, status);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return Error{"cannot compress: " + why};
  return out;
}

Expected<QByteArray> Gunzipped(const QByteArray& gzip) {
  z_stream stream{};
  if (const int status = inflateInit2(&stream, kAnyWindow); status != Z_OK) {
    return Error{"cannot uncompress: " + Reason(stream, status)};
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  QByteArray out;
  int status = Z_OK;
  while (status == Z_OK) {
    const qsizetype had = out.size();
    out.resize(had + kChunk);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + had);
    stream.avail_out = kChunk;
    status = inflate(&stream, Z_NO_FLUSH);
    out.resize(had + kChunk - stream.avail_out);
    // No progress with input left over, or none left before the end: the stream was cut.
    if (status == Z_BUF_ERROR ||
        (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)) {
      inflateEnd(&stream);
      return Error{"the gzip stream ends before its end: the file is cut short"};
    }
  }
  const QString why = Reason(stream, status);
  const bool trailing = stream.avail_in != 0;
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return Error{"not a gzip stream zlib can read: " + why};
  if (trailing) return Error{"bytes after the end of the gzip stream"};
  return out;
}

}  // namespace kovit::store
