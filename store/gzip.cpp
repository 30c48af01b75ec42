/*
 * Packs bytes into a gzip stream piece by piece onto a device, hashing the packed bytes as they
 * go, and unpacks a whole gzip stream held in memory. A GzipStream takes any number of Write calls
 * and then one Finish; the destructor only frees zlib's state, so without Finish the stream has no
 * end and Gunzipped refuses it.
 */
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
    // Grows by one chunk and is trimmed below to what inflate filled. The output pointer is set
    // anew each round because resizing may move the buffer.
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
  // Only one gzip member is taken: a second one joined on behind it counts as bytes after the end.
  if (trailing) return Error{"bytes after the end of the gzip stream"};
  return out;
}

GzipStream::GzipStream(QIODevice& out) : out_(out) {
  ready_ = deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 9,
                        Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipStream::~GzipStream() {
  if (ready_) deflateEnd(&stream_);
}

Done GzipStream::Write(const QByteArray& bytes) {
  return Deflate(bytes, Z_NO_FLUSH);
}

Done GzipStream::Finish() {
  return Deflate({}, Z_FINISH);
}

Done GzipStream::Deflate(const QByteArray& bytes, int flush) {
  if (!ready_) return Error{"zlib could not start"};
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream_.avail_in = static_cast<uInt>(bytes.size());
  QByteArray chunk(kChunk, Qt::Uninitialized);
  int status = Z_OK;
  do {
    stream_.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream_.avail_out = kChunk;
    status = deflate(&stream_, flush);
    if (status == Z_STREAM_ERROR) return Error{"zlib: " + Reason(stream_, status)};
    const qsizetype made = kChunk - stream_.avail_out;
    if (made > 0) {
      // The hash covers the compressed bytes, not the input. It is fed before the write, so after
      // a failed write it may be ahead of the device.
      hash_.addData(QByteArrayView(chunk.constData(), made));
      if (out_.write(chunk.constData(), made) != made) {
        return Error{out_.errorString()};
      }
    }
  } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  return {};
}

}  // namespace kovit::store
