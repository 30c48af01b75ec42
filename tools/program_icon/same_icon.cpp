// Tells whether two Windows icon files show the same pictures:
//   same-icon DRAWN.ico KEPT.ico
// Exit 0 when every image has the same size and pixels, 1 naming what differs, 2 when a
// file cannot be read. The bytes of an icon's PNG images depend on the encoder and zlib of
// the machine that wrote them, so the pictures are compared, not the files: the icon kept
// in the tree for the cross build holds as long as the artwork draws what it shows.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// How far a colour channel of a pixel may move, out of 255, with nothing drawn differently:
// another version of Qt's rasteriser may round an anti-aliased edge's coverage the other
// way. Anything drawn in another place, size or colour moves a pixel much further.
constexpr int kChannelTolerance = 2;

struct IconImage {
  int size = 0;  // from the icon's directory
  QImage picture;
};

template <typename T>
T Read(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<T>(bytes.constData() + at);
}

// The images of an .ico file, in its directory's order, or why there are none.
std::optional<std::vector<IconImage>> ReadIcon(const char* path, std::string& why) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) {
    why = "cannot read " + std::string(path) + ": " + file.errorString().toStdString();
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 6 || Read<quint16>(bytes, 0) != 0 || Read<quint16>(bytes, 2) != 1) {
    why = std::string(path) + " is not an icon file";
    return std::nullopt;
  }
  const int count = Read<quint16>(bytes, 4);
  std::vector<IconImage> images;
  for (int entry = 0; entry < count; ++entry) {
    const qsizetype at = 6 + 16 * entry;
    if (bytes.size() < at + 16) {
      why = std::string(path) + ": its directory is cut short";
      return std::nullopt;
    }
    const int side = Read<quint8>(bytes, at);
    const quint32 length = Read<quint32>(bytes, at + 8);
    const quint32 offset = Read<quint32>(bytes, at + 12);
    if (offset > quint32(bytes.size()) || length > quint32(bytes.size()) - offset) {
      why = std::string(path) + ": image " + std::to_string(entry + 1) + " lies past its end";
      return std::nullopt;
    }
    IconImage image{side == 0 ? 256 : side, {}};
    image.picture = QImage::fromData(bytes.mid(offset, length), "PNG");
    if (image.picture.isNull()) {
      why = std::string(path) + ": image " + std::to_string(entry + 1) + " is not a PNG";
      return std::nullopt;
    }
    // Premultiplied, as the pictures were drawn: a transparent pixel is one value, whatever
    // colour an encoder left in it.
    image.picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    images.push_back(std::move(image));
  }
  return images;
}

int ChannelDistance(QRgb a, QRgb b) {
  int largest = 0;
  for (const int shift : {0, 8, 16, 24}) {
    largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  }
  return largest;
}

// What differs between two pictures of one size, or nothing.
std::optional<std::string> Difference(const QImage& drawn, const QImage& kept) {
  if (drawn.size() != kept.size()) {
    return "drawn " + std::to_string(drawn.width()) + "x" + std::to_string(drawn.height()) +
           ", kept " + std::to_string(kept.width()) + "x" + std::to_string(kept.height());
  }
  int differing = 0;
  int largest = 0;
  QPoint where;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const int distance = ChannelDistance(drawn.pixel(x, y), kept.pixel(x, y));
      if (distance <= kChannelTolerance) continue;
      ++differing;
      if (distance > largest) {
        largest = distance;
        where = {x, y};
      }
    }
  }
  if (differing == 0) return std::nullopt;
  return std::to_string(differing) + " pixels differ, the most by " + std::to_string(largest) +
         " at (" + std::to_string(where.x()) + ", " + std::to_string(where.y()) + ")";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DRAWN.ico KEPT.ico\n", argv[0]);
    return 2;
  }
  std::string why;
  const auto drawn = ReadIcon(argv[1], why);
  const auto kept = drawn ? ReadIcon(argv[2], why) : std::nullopt;
  if (!kept) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 2;
  }
  if (drawn->size() != kept->size()) {
    std::printf("the drawn icon has %zu images, the kept one %zu\n", drawn->size(), kept->size());
    return 1;
  }
  int differing = 0;
  for (std::size_t i = 0; i < drawn->size(); ++i) {
    const IconImage& a = (*drawn)[i];
    const IconImage& b = (*kept)[i];
    std::optional<std::string> difference;
    if (a.size != b.size) {
      difference =
          "drawn for " + std::to_string(a.size) + " pixels, kept for " + std::to_string(b.size);
    } else {
      difference = Difference(a.picture, b.picture);
    }
    if (difference) {
      ++differing;
      std::printf("image %zu (%d pixels): %s\n", i + 1, a.size, difference->c_str());
    }
  }
  if (differing == 0) std::printf("%zu images, the same pictures\n", drawn->size());
  return differing == 0 ? 0 : 1;
}
