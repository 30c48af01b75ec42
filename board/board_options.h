#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>

#include "record/expected.h"

// How kovit-line-board is told what to serve: a settings file (/etc/kovit/line-board.conf
// for the service), and the command line over it.
namespace kovit::board {

inline constexpr quint16 kDefaultPort = 8080;

struct BoardOptions {
  QString store;  // the line's store: postgresql://kovit_reader@host:port/db, or a file
  QHostAddress address = QHostAddress(QHostAddress::LocalHost);
  quint16 port = kDefaultPort;              // 0: any free one, said when serving
  QList<QPair<QHostAddress, int>> clients;  // the networks that may ask; none: any
  std::chrono::minutes quiet_after{10};
  QString language;  // "ru", "en": the texts'; empty: the system's
  bool help = false;
  bool version = false;
  QString help_text;
};

// From the program's arguments (the first its name); a mistake is said as the option's.
Expected<BoardOptions> BoardOptionsFrom(const QStringList& arguments);

// "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:80", ":8080" or "8080" (the loopback).
Expected<QPair<QHostAddress, quint16>> ListenAddressNamed(const QString& text);
// "10.0.0.0/8, 192.168.1.0/24, 127.0.0.1": an address alone is a network of one.
Expected<QList<QPair<QHostAddress, int>>> NetworksNamed(const QString& text);

}  // namespace kovit::board
