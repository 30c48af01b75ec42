/*
 * Builds the board's settings from the command line and an optional INI file. BoardOptionsFrom
 * collects every setting as text first, the file's and then the command line's over it, and only
 * then checks and converts, so both sources pass the same checks. ListenAddressNamed and
 * NetworksNamed do the conversion for the two network settings. The first mistake found ends the
 * work with an Error that quotes or names what was wrong; a blank optional setting leaves the
 * default in BoardOptions.
 */
#include "board/board_options.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>

namespace kovit::board {

// Splits the text into host and port, then checks both. "[::1]:8080" has "]:" at index 4, so the
// host is the three characters from index 1, "::1", and the port starts at index 6. For "8080" and
// ":8080" the host stays the loopback.
Expected<QPair<QHostAddress, quint16>> ListenAddressNamed(const QString& text) {
  QString host = "127.0.0.1";
  QString port = text.trimmed();
  if (port.startsWith('[')) {
    const qsizetype close = port.indexOf("]:");
    if (close < 0) return Error{"--listen takes [ADDRESS]:PORT for IPv6, not '" + text + "'"};
    host = port.mid(1, close - 1);
    port = port.mid(close + 2);
  } else if (const qsizetype colon = port.lastIndexOf(':'); colon >= 0) {
    if (colon > 0) host = port.left(colon);
    port = port.mid(colon + 1);
  }
  bool ok = false;
  const uint number = port.toUInt(&ok);
  QHostAddress address;
  // The range is checked while the number is still a uint, because the cast to quint16 below would
  // turn 65536 into 0. setAddress reads only numeric addresses, so a host name such as "localhost"
  // is refused.
  if (!ok || number > 65535 || !address.setAddress(host)) {
    return Error{"--listen takes ADDRESS:PORT (127.0.0.1:8080, 0.0.0.0:8080), not '" + text + "'"};
  }
  return QPair<QHostAddress, quint16>{address, static_cast<quint16>(number)};
}

Expected<QList<QPair<QHostAddress, int>>> NetworksNamed(const QString& text) {
  QList<QPair<QHostAddress, int>> networks;
  // Blank items are skipped, so an empty text gives an empty list and no error.
  for (const QString& item : text.split(',', Qt::SkipEmptyParts)) {
    const QString named = item.trimmed();
    if (named.isEmpty()) continue;
    QPair<QHostAddress, int> network = QHostAddress::parseSubnet(named);
    if (network.first.isNull()) {
      QHostAddress one;
      if (!one.setAddress(named)) {
        return Error{"--clients takes networks as 10.0.0.0/8 or addresses, not '" + named + "'"};
      }
      // A single address gets the full prefix length of its family, so it matches itself alone.
      network = {one, one.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
    }
    networks.append(network);
  }
  return networks;
}

Expected<BoardOptions> BoardOptionsFrom(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Serves the line's state to any browser on the plant's network, from the line's\n"
      "PostgreSQL read through its reader role: / the line now, /unit/SERIAL a unit's runs,\n"
      "/report/KIND the reports. GET and HEAD only; nothing it serves writes.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption settings(
      "settings",
      "The settings file: [store] address=, [board] listen=, clients=, "
      "quiet_minutes=, language= (the options below override it).",
      "file");
  const QCommandLineOption store(
      "store",
      "The line's store: postgresql://kovit_reader@host:port/database (its password "
      "from PostgreSQL's password file, never here), or a SQLite file.",
      "address");
  const QCommandLineOption listen(
      "listen",
      QString("Where to serve: ADDRESS:PORT. Default 127.0.0.1:%1; 0.0.0.0:%1 for "
              "the plant's network; port 0 takes a free one.")
          .arg(kDefaultPort),
      "address");
  const QCommandLineOption clients(
      "clients",
      "The networks that may ask, comma-separated (10.0.0.0/8,192.168.1.7); others "
      "are answered 403. Default: any.",
      "networks");
  const QCommandLineOption quiet(
      "quiet-minutes", "A station with no run for this long while others ran is quiet.", "minutes");
  const QCommandLineOption language(
      "language", "The pages' language: ru or en. Default: the system's.", "code");
  parser.addOptions({settings, store, listen, clients, quiet, language});
  // parse, unlike QCommandLineParser::process, neither prints nor exits: the caller decides what
  // to do with the error.
  if (!parser.parse(arguments)) return Error{parser.errorText()};
  BoardOptions options;
  options.help_text = parser.helpText();
  options.help = parser.isSet(help) || parser.isSet("help-all");
  options.version = parser.isSet(version);
  // Returned before anything else is required, so --help and --version work without a store.
  if (options.help || options.version) return options;
  if (!parser.positionalArguments().isEmpty()) {
    return Error{"no arguments are taken but options: '" + parser.positionalArguments().first() +
                 "'"};
  }
  // The file first, then what the command line says over it.
  QString store_text;
  QString listen_text;
  QString clients_text;
  QString quiet_text;
  QString language_text;
  if (parser.isSet(settings)) {
    const QString path = parser.value(settings);
    // Checked here because QSettings treats a file that does not exist as an empty one and reports
    // no error.
    if (!QFileInfo(path).isFile()) return Error{"there is no settings file " + path};
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) return Error{"cannot read the settings file " + path};
    store_text = file.value("store/address").toString();
    listen_text = file.value("board/listen").toString();
    // An INI value with commas is a list to QSettings.
    clients_text = file.value("board/clients").toStringList().join(',');
    quiet_text = file.value("board/quiet_minutes").toString();
    language_text = file.value("board/language").toString();
  }
  // Replaces the file's value whenever the option is given, even with an empty value: `--clients
  // ""` clears the file's list.
  const auto over = [&parser](const QCommandLineOption& option, QString& value) {
    if (parser.isSet(option)) value = parser.value(option);
  };
  over(store, store_text);
  over(listen, listen_text);
  over(clients, clients_text);
  over(quiet, quiet_text);
  over(language, language_text);
  if (store_text.trimmed().isEmpty()) return Error{"--store is needed (or address= under [store])"};
  options.store = store_text.trimmed();
  if (!listen_text.trimmed().isEmpty()) {
    const auto where = ListenAddressNamed(listen_text);
    if (!where) return where.error();
    options.address = where->first;
    options.port = where->second;
  }
  const auto networks = NetworksNamed(clients_text);
  if (!networks) return networks.error();
  options.clients = *networks;
  if (!quiet_text.trimmed().isEmpty()) {
    bool ok = false;
    const int minutes = quiet_text.trimmed().toInt(&ok);
    // One minute to one day (24 * 60 = 1440), both ends allowed.
    if (!ok || minutes < 1 || minutes > 24 * 60) {
      return Error{"--quiet-minutes takes 1 to 1440, not '" + quiet_text + "'"};
    }
    options.quiet_after = std::chrono::minutes(minutes);
  }
  options.language = language_text.trimmed();
  if (!options.language.isEmpty() && options.language != "ru" && options.language != "en") {
    return Error{"--language takes ru or en, not '" + options.language + "'"};
  }
  return options;
}

}  // namespace kovit::board
