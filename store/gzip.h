#pragma once

#include <zlib.h>
#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>

#include "record/expected.h"

namespace kovit::store {

// A gzip file's bytes uncompressed. A stream that ends early or holds anything else is
// refused.
Expected<QByteArray> Gunzipped(const QByteArray& gzip);

// A gzip file (zlib's deflate in gzip's wrapping, which gunzip and zcat read) written as it
// goes, so that a month of runs is never all in memory at once;
// the SHA-256 of what it wrote kept as it goes too.
class GzipStream {
 public:
  explicit GzipStream(QIODevice& out);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  Done Write(const QByteArray& bytes);
  // Ends the stream; nothing may be written after it.
  Done Finish();
  // The SHA-256 of the compressed bytes written, once finished, as hexadecimal.
  QByteArray Sha256() const { return hash_.result().toHex(); }

 private:
  Done Deflate(const QByteArray& bytes, int flush);

  QIODevice& out_;
  z_stream stream_{};
  bool ready_ = false;
  QCryptographicHash hash_{QCryptographicHash::Sha256};
};

}  // namespace kovit::store
