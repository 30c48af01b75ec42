// Writes the program's icon, as the window shows it, in every size of the desktop's icon
// theme, and as one Windows icon file holding them all:
//   program-icon DIR   ->   DIR/hicolor/NxN/apps/kovit-tester.png, DIR/kovit-tester.ico
// Runs without a display (offscreen).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QtEndian>
#include <cstdio>

#include "ui/artwork.h"

namespace {

QByteArray Png(const QPixmap& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

template <typename T>
void Put(QByteArray& out, T value) {
  const T little = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An .ico file whose images are PNGs, as Windows reads them since Vista: a header, one
// directory entry per image, then the images.
QByteArray IconFile() {
  QList<QPair<int, QByteArray>> images;
  for (const int size : kovit::ui::kProgramIconSizes) {
    images.append({size, Png(kovit::ui::ProgramIconPicture(size))});
  }
  QByteArray out;
  Put<quint16>(out, 0);  // reserved
  Put<quint16>(out, 1);  // an icon, not a cursor
  Put<quint16>(out, static_cast<quint16>(images.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (const auto& [size, png] : images) {
    Put<quint8>(out, static_cast<quint8>(size >= 256 ? 0 : size));  // 0 stands for 256
    Put<quint8>(out, static_cast<quint8>(size >= 256 ? 0 : size));
    Put<quint8>(out, 0);    // no palette
    Put<quint8>(out, 0);    // reserved
    Put<quint16>(out, 1);   // colour planes
    Put<quint16>(out, 32);  // bits per pixel
    Put<quint32>(out, static_cast<quint32>(png.size()));
    Put<quint32>(out, offset);
    offset += static_cast<quint32>(png.size());
  }
  for (const auto& image : images) out.append(image.second);
  return out;
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  for (const int size : kovit::ui::kProgramIconSizes) {
    const QString folder = QString("hicolor/%1x%1/apps").arg(size);
    if (!out.mkpath(folder) || !Write(out.filePath(folder + "/kovit-tester.png"),
                                      Png(kovit::ui::ProgramIconPicture(size)))) {
      std::fprintf(stderr, "cannot write the %d-pixel icon in %s\n", size, argv[1]);
      return 1;
    }
  }
  if (!Write(out.filePath("kovit-tester.ico"), IconFile())) {
    std::fprintf(stderr, "cannot write kovit-tester.ico in %s\n", argv[1]);
    return 1;
  }
  return 0;
}
