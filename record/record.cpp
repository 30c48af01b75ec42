/*
 * Turns a run record into two texts: indented JSON that the record reader can load again, and a
 * JUnit XML suite for tools that show test reports. Both take their steps, limits and names from
 * the same RunRecord and share the small helpers for hex bytes, milliseconds and UTC times. The
 * JSON is built from the inside out, steps and faults before the root object. The XML is written
 * as a stream, so whatever an opening tag states must be known before its children are written.
 */
#include "record/record.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QXmlStreamWriter>

namespace kovit::record {

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

QString Hex(std::uint8_t byte) {
  // Upper-casing the digits also turns the prefix into 0X, so it is put back: 10 goes from 0x0a
  // over 0X0A to 0x0A. The reader accepts only the lower-case prefix and exactly two digits.
  return QString("0x%1").arg(byte, 2, 16, QChar('0')).toUpper().replace("0X", "0x");
}

double Ms(Micros time) {
  // The fraction is kept, so 1234 microseconds become 1.234 ms and the reader can get the same
  // count back.
  return static_cast<double>(time.count()) / 1000.0;
}

QDateTime Utc(std::chrono::system_clock::time_point at) {
  // Qt's time has millisecond steps; anything finer is cut off here and is not in the record.
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(),
      QTimeZone::utc());
}

// The time in UTC and in the station's local time, whose offset the local day is read from.
QJsonObject Time(std::chrono::system_clock::time_point at, const RunResult& result) {
  const QDateTime utc = Utc(at);
  // Both texts name the same instant. With an offset of 7200 s, 10:00 UTC is written locally as
  // 12:00 with +02:00 at its end, and the reader recovers the offset from that ending.
  return {{"utc", utc.toString(Qt::ISODateWithMs)},
          {"local", utc.toOffsetFromUtc(result.utc_offset_s).toString(Qt::ISODateWithMs)},
          {"zone", Text(result.zone)}};
}

QJsonArray WiringJson(const Wiring& wiring) {
  QJsonArray out;
  for (int relay = 1; relay <= protocol::kChannels; ++relay) {
    // Inversion belongs to the input at the far end of the wire, so the input must be found first
    // and then asked, not the relay.
    const int input = wiring.InputOf(relay);
    out.append(
        QJsonObject{{"relay", relay}, {"input", input}, {"inverted", wiring.Inverted(input)}});
  }
  return out;
}

QJsonObject StepJson(const StepResult& step) {
  QJsonArray channels;
  for (int c = 0; c < protocol::kChannels; ++c) {
    const ChannelMeasurement& m = step.channels[c];
    QJsonObject channel{{"input", c + 1},
                        {"expected", m.expected ? 1 : 0},
                        {"read", m.read ? 1 : 0},
                        {"chatter", m.chatter}};
    // A time that was not measured is written as null and not left out: the reader refuses a
    // channel without settle_ms but takes null as none.
    channel["settle_ms"] = m.settle ? QJsonValue(Ms(*m.settle)) : QJsonValue();
    channel["settled_after_ms"] = m.settled_after ? QJsonValue(Ms(*m.settled_after)) : QJsonValue();
    channel["result"] = Name(m.verdict);
    channels.append(channel);
  }
  QJsonObject out{{"index", step.index},
                  {"relays", Hex(step.relays)},
                  {"expected", Hex(step.expected)},
                  {"polls", step.polls},
                  {"replies", step.replies},
                  {"confirmed", step.confirmed},
                  {"duration_ms", Ms(step.duration)},
                  {"channels", channels}};
  // Null means that no input byte was read. Writing 0x00 instead would claim that every input had
  // been read as off.
  out["read"] = step.read ? QJsonValue(Hex(*step.read)) : QJsonValue();
  out["settle_ms"] = step.settle ? QJsonValue(Ms(*step.settle)) : QJsonValue();
  return out;
}

QJsonObject LimitsJson(const Limits& limits) {
  QJsonObject out;
  // The table drives the output, so a limit added there is written here without further change,
  // and the reader then demands it in records of the current version.
  for (const LimitEntry& entry : kLimitTable) {
    out[entry.key] = static_cast<qint64>(ValueOf(limits, entry.id));
  }
  return out;
}

}  // namespace

QByteArray RecordJson(const RunRecord& record) {
  const RunResult& result = record.result;
  const Limits& limits = record.setup.limits;
  QJsonArray steps;
  for (const StepResult& step : result.steps) steps.append(StepJson(step));
  QJsonArray faults;
  for (const Fault& fault : result.faults) {
    QJsonObject f{{"kind", Name(fault.kind)},
                  {"channel", fault.channel},
                  {"first_step", fault.first_step},
                  {"text", Text(fault.text)}};
    // Zero means that no second channel is involved. The field is then absent, because the reader
    // accepts only real channel numbers in it.
    if (fault.other != 0) f["other"] = fault.other;
    faults.append(f);
  }
  // QJsonObject sorts its keys, so the order of the entries here does not show in the output. A
  // key renamed here must be renamed in the reader too, which looks fields up by name.
  QJsonObject root{
      {"format", "kovit-production-record"},
      {"format_version", kRecordFormatVersion},
      {"id", record.id},
      {"program", QJsonObject{{"name", "kovit-production-test"},
                              {"version", Text(record.program.version)},
                              {"commit", Text(record.program.commit)}}},
      {"station", Text(record.station)},
      {"jig", Text(record.jig)},
      {"lot", Text(record.lot)},
      {"reference", record.reference},
      {"operator", Text(record.operator_name)},
      {"page",
       QJsonObject{{"company", Text(record.company)}, {"part_number", Text(record.part_number)}}},
      {"wrote_to_ports", result.wrote_to_ports},
      {"units",
       QJsonObject{{"alarm", QJsonObject{{"serial", Text(record.alarm_serial)},
                                         {"revision", Text(record.alarm_revision)},
                                         {"known_good", record.known_good == KnownGood::kAlarm}}},
                   {"relay", QJsonObject{{"serial", Text(record.relay_serial)},
                                         {"revision", Text(record.relay_revision)},
                                         {"known_good", record.known_good == KnownGood::kRelay}}}}},
      {"ports", QJsonObject{{"alarm", Text(record.setup.alarm_port)},
                            {"relay", Text(record.setup.relay_port)}}},
      {"wiring", WiringJson(record.setup.wiring)},
      {"patterns", Name(record.setup.patterns)},
      {"limits", LimitsJson(limits)},
      {"settle_resolution_ms", Ms(result.resolution)},
      {"reply_latency_ms", QJsonObject{{"min", Ms(result.latency.min)},
                                       {"median", Ms(result.latency.median)},
                                       {"max", Ms(result.latency.max)}}},
      {"started", Time(result.started, result)},
      {"ended", Time(result.ended, result)},
      {"steps", steps},
      {"diagnosis",
       QJsonObject{{"faults", faults},
                   {"location", result.faults.empty()
                                    ? QJsonValue()
                                    : QJsonValue(Text(FaultLocation(record.known_good)))}}},
      {"outcome", Name(result.outcome)},
  };
  // Zero stands for no failing step and becomes null; the reader takes numbers from 1 up.
  root["first_failing_step"] =
      result.first_failing_step ? QJsonValue(result.first_failing_step) : QJsonValue();
  root["measured_outcome"] =
      result.measured_outcome ? QJsonValue(Name(*result.measured_outcome)) : QJsonValue();
  // This top-level name is an extra, left out when neither side is known good. The reader goes by
  // the two flags inside units.
  if (record.known_good != KnownGood::kNone) root["known_good"] = Name(record.known_good);
  if (result.error) {
    root["error"] = QJsonObject{{"where", Text(result.error->where)},
                                {"text", Text(result.error->text)},
                                {"code", result.error->code}};
  } else {
    // The key stays present without an error, since the reader refuses a record that lacks it.
    root["error"] = QJsonValue();
  }
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Expected<QByteArray> RecordJUnit(const RunRecord& record) {
  const RunResult& result = record.result;
  const Limits& limits = record.setup.limits;
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  // The totals are attributes of the suite's opening tag, so a first pass over the steps counts
  // them. It must agree with the pass that writes the testcases: what Passes rejects here has to
  // get a failure element there.
  int tests = 0;
  int failures = 0;
  for (const StepResult& step : result.steps) {
    for (int c = 0; c < protocol::kChannels; ++c) {
      ++tests;
      if (!Passes(step.channels[c].verdict)) ++failures;
    }
  }
  // An error or an abort is not held against a channel. It adds one testcase of its own, so four
  // steps of eight channels then give 33 tests and 1 error.
  const bool error = result.outcome == Outcome::kError || result.outcome == Outcome::kAborted;
  xml.writeStartElement("testsuites");
  xml.writeStartElement("testsuite");
  xml.writeAttribute(
      "name",
      QString("loopback %1 + %2").arg(Text(record.alarm_serial), Text(record.relay_serial)));
  xml.writeAttribute("tests", QString::number(tests + (error ? 1 : 0)));
  xml.writeAttribute("failures", QString::number(failures));
  xml.writeAttribute("errors", QString::number(error ? 1 : 0));
  xml.writeAttribute("skipped", "0");
  // The unit is seconds with three decimals: a run of 2500 ms is written as 2.500.
  xml.writeAttribute(
      "time", QString::number(std::chrono::duration<double>(result.ended - result.started).count(),
                              'f', 3));
  xml.writeAttribute("timestamp", Utc(result.started).toString(Qt::ISODate));
  xml.writeAttribute("hostname", Text(record.station));
  xml.writeAttribute("id", record.id);

  xml.writeStartElement("properties");
  // The program's text is trimmed so that an empty commit leaves no space after the version.
  const std::pair<const char*, QString> properties[] = {
      {"alarm_serial", Text(record.alarm_serial)},
      {"relay_serial", Text(record.relay_serial)},
      {"known_good", Name(record.known_good)},
      {"station", Text(record.station)},
      {"jig", Text(record.jig)},
      {"lot", Text(record.lot)},
      {"operator", Text(record.operator_name)},
      {"patterns", Name(record.setup.patterns)},
      {"program", Text(record.program.version + " " + record.program.commit).trimmed()},
      {"outcome", Name(result.outcome)},
  };
  for (const auto& [name, value] : properties) {
    // Attributes may still follow writeEmptyElement; the element closes itself, so a
    // writeEndElement here would close the properties instead.
    xml.writeEmptyElement("property");
    xml.writeAttribute("name", name);
    xml.writeAttribute("value", value);
  }
  xml.writeEndElement();

  if (error) {
    xml.writeStartElement("testcase");
    xml.writeAttribute("classname", "station");
    xml.writeAttribute("name", Name(result.outcome));
    xml.writeAttribute("time", "0");
    xml.writeStartElement("error");
    // A stored error supplies its place and text; without one, the stop is put down to the
    // operator.
    const QString message =
        result.error ? QString("%1: %2").arg(Text(result.error->where), Text(result.error->text))
                     : QString("stopped by the operator");
    xml.writeAttribute("message", message);
    xml.writeCharacters(message);
    xml.writeEndElement();
    xml.writeEndElement();
  }
  for (const StepResult& step : result.steps) {
    for (int c = 0; c < protocol::kChannels; ++c) {
      const ChannelMeasurement& m = step.channels[c];
      xml.writeStartElement("testcase");
      xml.writeAttribute("classname",
                         QString("step %1 relays %2").arg(step.index).arg(Hex(step.relays)));
      xml.writeAttribute("name", QString("input %1").arg(c + 1));
      // This is in seconds as well: 12.5 ms is written as 0.012500, and a channel without a settle
      // time gets zero.
      xml.writeAttribute("time", QString::number(m.settle ? Ms(*m.settle) / 1000.0 : 0.0, 'f', 6));
      // This stays empty for a pass, marginal or not, and an empty text writes no failure element.
      QString failure;
      const ChannelVerdict verdict = m.verdict;
      // The order of these checks decides the message. A missing reply comes before the
      // comparison, as the read state means nothing without one; chatter is named only when the
      // final state matched; what is left is reported as settling too late.
      if (verdict == ChannelVerdict::kPass) {
        // no failure element
      } else if (verdict == ChannelVerdict::kMarginal) {
        // A pass, with its mark for whoever reads the suite.
        xml.writeTextElement(
            "system-out",
            QString("marginal: settled after %1 ms, past %2 % of the settle limit of %3 ms")
                .arg(Ms(m.settled_after.value_or(Micros(0))), 0, 'f', 1)
                .arg(limits.marginal_percent)
                .arg(limits.settle.count()));
      } else if (!step.read) {
        failure = QString("expected %1, no reply").arg(m.expected ? 1 : 0);
      } else if (m.read != m.expected) {
        failure = QString("expected %1, read %2 within the step limit of %3 ms")
                      .arg(m.expected ? 1 : 0)
                      .arg(m.read ? 1 : 0)
                      .arg(limits.step.count());
      } else if (verdict == ChannelVerdict::kChattering) {
        // One arg call fills both places of %1, so the second one supplies the count: expected 1,
        // read 1 but reversed 3 times.
        failure = QString("expected %1, read %1 but reversed %2 times after it first matched")
                      .arg(m.expected ? 1 : 0)
                      .arg(m.chatter);
      } else {
        // The earliest bound is quoted: at 34200 microseconds and a limit of 30 ms it says after
        // 34.2 ms, past the settle limit of 30 ms.
        failure = QString("expected %1, read %1 after %2 ms, past the settle limit of %3 ms")
                      .arg(m.expected ? 1 : 0)
                      .arg(Ms(m.settled_after.value_or(Micros(0))), 0, 'f', 1)
                      .arg(limits.settle.count());
      }
      if (!failure.isEmpty()) {
        xml.writeStartElement("failure");
        xml.writeAttribute("message", failure);
        xml.writeAttribute("type", "loopback");
        xml.writeCharacters(failure);
        xml.writeEndElement();
      }
      xml.writeEndElement();
    }
  }
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndDocument();
  // The writer's error state stays set once a write has failed, so one check at the end covers the
  // whole document and a partial one is not returned.
  if (xml.hasError()) return Error{"cannot write the JUnit record of run " + record.id};
  return out;
}

}  // namespace kovit::record
