#pragma once

#include <QByteArray>

#include "record/expected.h"

namespace kovit::store {

// Bytes as a gzip file holds them (zlib's deflate in gzip's wrapping, which gunzip and zcat
// read), and back. A stream that ends early or holds anything else is refused.
Expected<QByteArray> Gzipped(const QByteArray& bytes);
Expected<QByteArray> Gunzipped(const QByteArray& gzip);

}  // namespace kovit::store
