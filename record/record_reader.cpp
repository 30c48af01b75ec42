/*
 * Loads a JSON production record into a RunRecord, or returns an Error with the first problem
 * found. RecordFromJson parses the text and passes the root object to Read, which settles the
 * format and version before it takes other fields, because the version decides which of them must
 * exist. Small helpers fetch a field and check its presence, type or range, and they throw through
 * Refuse. Code after such a call can therefore use the value directly, and a half-filled record
 * does not reach the caller.
 */
#include "record/record_reader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "record/attempts.h"
#include "record/serial_number.h"

namespace kovit::record {

namespace {

// Thrown inside the reader only, and caught at its door: the first problem ends the read.
struct Problem {
  QString what;
};

// Because this never returns, the helpers need no else branch after it. Call it only from code
// that runs under the try in RecordFromJson.
[[noreturn]] void Refuse(const QString& what) {
  throw Problem{what};
}

QJsonValue Field(const QJsonObject& object, const char* name) {
  const QJsonValue value = object.value(QLatin1String(name));
  // Undefined means that the key is absent; an explicit null passes and is left to the caller. A
  // parent that was no object has become an empty one through toObject, so its fields are refused
  // here as well.
  if (value.isUndefined()) Refuse(QString("no field '%1'").arg(name));
  return value;
}

QString Text(const QJsonObject& object, const char* name) {
  const QJsonValue value = Field(object, name);
  if (!value.isString()) Refuse(QString("'%1' is not text").arg(name));
  return value.toString();
}

double Number(const QJsonObject& object, const char* name, double low, double high) {
  const QJsonValue value = Field(object, name);
  if (!value.isDouble() || value.toDouble() < low || value.toDouble() > high) {
    Refuse(QString("'%1' is not a number from %2 to %3").arg(name).arg(low).arg(high));
  }
  return value.toDouble();
}

int Whole(const QJsonObject& object, const char* name, int low, int high) {
  const double value = Number(object, name, low, high);
  // The cast cannot overflow, because Number has already held the value between two ints. 3.0
  // passes as 3, while 3.5 is refused.
  if (value != static_cast<int>(value)) Refuse(QString("'%1' is not a whole number").arg(name));
  return static_cast<int>(value);
}

std::optional<double> OptionalMs(const QJsonObject& object, const char* name) {
  // Only null means not measured; a missing field is still refused. The upper bound is one hour in
  // milliseconds.
  if (Field(object, name).isNull()) return std::nullopt;
  return Number(object, name, 0, 3600000);
}

std::uint8_t Byte(const QJsonObject& object, const char* name) {
  const QString text = Text(object, name);
  bool ok = false;
  // Without the prefix ok stays false, which refuses the text below. The length of four demands
  // two digits: 0x0A passes, 0x5 and 0x005 do not.
  const uint value = text.startsWith("0x") ? text.mid(2).toUInt(&ok, 16) : 0;
  if (!ok || text.size() != 4 || value > 0xFF) Refuse(QString("'%1' is no byte").arg(name));
  return static_cast<std::uint8_t>(value);
}

std::chrono::system_clock::time_point Time(const QJsonObject& object, const char* name) {
  const QJsonValue value = Field(object, name);
  // If the field is no object or its utc is no text, no valid date results, so those cases end in
  // the same refusal.
  const QDateTime utc =
      QDateTime::fromString(value.toObject().value("utc").toString(), Qt::ISODateWithMs);
  if (!utc.isValid()) Refuse(QString("'%1' has no valid UTC time").arg(name));
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(utc.toMSecsSinceEpoch()));
}

// The station's offset from UTC, as its local time was written.
int UtcOffset(const QJsonObject& object, const char* name) {
  const QJsonObject time = Field(object, name).toObject();
  const QDateTime local = QDateTime::fromString(Text(time, "local"), Qt::ISODateWithMs);
  if (!local.isValid()) Refuse(QString("'%1' has no valid local time").arg(name));
  // The offset comes from the end of the text: +02:00 gives 7200 seconds.
  return local.offsetFromUtc();
}

Micros MicrosOf(double ms) {
  // Adding a half rounds to the nearest microsecond; without it, a product that lands just below
  // 300 would be cut to 299. This suits only values from zero up, which the callers' range checks
  // ensure.
  return Micros(static_cast<long long>(ms * 1000.0 + 0.5));
}

std::string Serial(const QJsonObject& units, const char* side) {
  const std::string serial = Text(Field(units, side).toObject(), "serial").toStdString();
  // A result here is the reason for refusing the number, and it is worded to complete the sentence
  // below.
  if (const auto problem = SerialNumberProblem(serial)) {
    Refuse(QString("the %1 serial number %2").arg(side, QString::fromStdString(*problem)));
  }
  return serial;
}

template <class Kind>
Kind NamedField(const QJsonObject& object, const char* name) {
  const QString text = Text(object, name);
  // Kind selects the table of names, so verdicts, fault kinds and outcomes share this code. An
  // unknown name refuses the record instead of becoming some default.
  const auto kind = Named<Kind>(text.toStdString());
  if (!kind) Refuse(QString("'%1' is not a known %2").arg(text, name));
  return *kind;
}

StepResult StepFrom(const QJsonObject& json) {
  StepResult step;
  step.index = Whole(json, "index", 1, 1000);
  step.relays = Byte(json, "relays");
  step.expected = Byte(json, "expected");
  // Null leaves read empty, which keeps a step without a reply apart from one that read 0x00.
  if (!Field(json, "read").isNull()) step.read = Byte(json, "read");
  step.polls = Whole(json, "polls", 0, 10000000);
  step.replies = Whole(json, "replies", 0, 10000000);
  // Only the field's presence is checked; a value that is not a boolean counts as false.
  step.confirmed = Field(json, "confirmed").toBool();
  if (const auto settle = OptionalMs(json, "settle_ms")) step.settle = MicrosOf(*settle);
  step.duration = MicrosOf(Number(json, "duration_ms", 0, 3600000));
  const QJsonArray channels = Field(json, "channels").toArray();
  // A value that is no array has become an empty one by now, so this check catches it too and
  // makes the indexing below valid.
  if (channels.size() != protocol::kChannels) Refuse("a step without its eight channels");
  for (int c = 0; c < protocol::kChannels; ++c) {
    const QJsonObject channel = channels[c].toObject();
    // The place in the array decides where a measurement is stored, so the number must agree with
    // it: input 3 in second place is refused.
    if (Whole(channel, "input", 1, protocol::kChannels) != c + 1) Refuse("channels out of order");
    ChannelMeasurement& m = step.channels[c];
    m.expected = Whole(channel, "expected", 0, 1) == 1;
    m.read = Whole(channel, "read", 0, 1) == 1;
    m.chatter = Whole(channel, "chatter", 0, 10000000);
    if (const auto settle = OptionalMs(channel, "settle_ms")) m.settle = MicrosOf(*settle);
    m.verdict = NamedField<ChannelVerdict>(channel, "result");
    // Absent and null both leave the bound empty. Absence is tolerated because records of the
    // first format have only settle_ms, and asking OptionalMs directly would refuse them.
    if (channel.contains("settled_after_ms")) {
      if (const auto after = OptionalMs(channel, "settled_after_ms")) {
        m.settled_after = MicrosOf(*after);
      }
    }
  }
  return step;
}

RunRecord Read(const QJsonObject& root) {
  if (Text(root, "format") != "kovit-production-record") Refuse("not a production test record");
  // The range is wide so that a newer version gets as far as the next check, which names it:
  // version 4 is refused as unknown, not as out of range.
  const int version = Whole(root, "format_version", 0, 1000000);
  if (version < 1 || version > kRecordFormatVersion) {
    Refuse(QString("format version %1, which this program does not know").arg(version));
  }
  RunRecord record;
  record.id = Text(root, "id");
  if (record.id.isEmpty() || record.id.size() > 64) Refuse("'id' is empty or too long");
  const QJsonObject units = Field(root, "units").toObject();
  record.alarm_serial = Serial(units, "alarm");
  record.relay_serial = Serial(units, "relay");
  // The alarm side is asked first and wins if both flags are set; with neither, known_good keeps
  // its initial value.
  if (units.value("alarm").toObject().value("known_good").toBool()) {
    record.known_good = KnownGood::kAlarm;
  } else if (units.value("relay").toObject().value("known_good").toBool()) {
    record.known_good = KnownGood::kRelay;
  }
  record.station = Text(root, "station").toStdString();
  record.operator_name = Text(root, "operator").toStdString();
  const QJsonObject program = Field(root, "program").toObject();
  record.program.version = Text(program, "version").toStdString();
  // Cleared so that no initial value of RunRecord can pass for the commit of a version 1 record,
  // which names none.
  record.program.commit.clear();
  if (version >= 2) {
    record.program.commit = Text(program, "commit").toStdString();
    record.jig = Text(root, "jig").toStdString();
    record.lot = Text(root, "lot").toStdString();
    // The type is checked before the value is taken, since toBool would quietly turn a text or a
    // number into false.
    if (!Field(root, "reference").isBool()) Refuse("'reference' is not true or false");
    record.reference = root.value("reference").toBool();
    record.alarm_revision = Text(Field(units, "alarm").toObject(), "revision").toStdString();
    record.relay_revision = Text(Field(units, "relay").toObject(), "revision").toStdString();
  }
  const QJsonObject ports = Field(root, "ports").toObject();
  record.setup.alarm_port = Text(ports, "alarm").toStdString();
  record.setup.relay_port = Text(ports, "relay").toStdString();
  const auto patterns = PatternSetNamed(Text(root, "patterns").toStdString());
  if (!patterns) Refuse("'patterns' is neither full nor quick");
  record.setup.patterns = *patterns;
  const QJsonArray wiring = Field(root, "wiring").toArray();
  if (wiring.size() != protocol::kChannels) Refuse("the wiring does not name eight relays");
  for (const QJsonValue& link : wiring) {
    const QJsonObject l = link.toObject();
    const int relay = Whole(l, "relay", 1, protocol::kChannels);
    const int input = Whole(l, "input", 1, protocol::kChannels);
    // The inversion is set by input and not by relay, the same way the writer looked it up.
    record.setup.wiring.Connect(relay, input);
    record.setup.wiring.SetInverted(input, Field(l, "inverted").toBool());
  }
  const QJsonObject limits = Field(root, "limits").toObject();
  for (const LimitEntry& entry : kLimitTable) {
    // Limits added since a record's version keep their defaults.
    if (!limits.contains(QLatin1String(entry.key)) && version < kRecordFormatVersion &&
        (entry.id == LimitId::kMarginal || entry.id == LimitId::kLatency)) {
      continue;
    }
    // Whole has already refused values outside the table's range, so SetLimit's result is not
    // examined. The casts are sound while the table's ends fit an int; the largest is 60000.
    SetLimit(record.setup.limits, entry.id,
             Whole(limits, entry.key, static_cast<int>(entry.low), static_cast<int>(entry.high)));
  }

  RunResult& result = record.result;
  result.resolution = MicrosOf(Number(root, "settle_resolution_ms", 0, 60000));
  if (version >= 2) {
    const QJsonObject latency = Field(root, "reply_latency_ms").toObject();
    result.latency = {MicrosOf(Number(latency, "min", 0, 60000)),
                      MicrosOf(Number(latency, "median", 0, 60000)),
                      MicrosOf(Number(latency, "max", 0, 60000))};
  }
  result.started = Time(root, "started");
  result.ended = Time(root, "ended");
  // The writer applies one offset to both times, so the start's is enough.
  result.utc_offset_s = UtcOffset(root, "started");
  result.zone = Text(Field(root, "started").toObject(), "zone").toStdString();
  // Equal times pass, as a run may begin and end within the same millisecond.
  if (result.ended < result.started) Refuse("it ended before it started");
  // An empty list is accepted, so a run that ended before its first step can still be read.
  for (const QJsonValue& step : Field(root, "steps").toArray()) {
    result.steps.push_back(StepFrom(step.toObject()));
  }
  for (const QJsonValue& value : Field(Field(root, "diagnosis").toObject(), "faults").toArray()) {
    const QJsonObject f = value.toObject();
    // The third value is the other channel: zero for none, replaced below if the record names one.
    Fault fault{NamedField<FaultKind>(f, "kind"), Whole(f, "channel", 1, protocol::kChannels), 0,
                Whole(f, "first_step", 0, 1000), Text(f, "text").toStdString()};
    if (f.contains("other")) fault.other = Whole(f, "other", 1, protocol::kChannels);
    result.faults.push_back(fault);
  }
  result.outcome = NamedField<Outcome>(root, "outcome");
  // Null keeps the initial value; a number must be a real step, so zero is refused.
  if (!Field(root, "first_failing_step").isNull()) {
    result.first_failing_step = Whole(root, "first_failing_step", 1, 1000);
  }
  if (!Field(root, "error").isNull()) {
    const QJsonObject error = Field(root, "error").toObject();
    result.error = RunError{Text(error, "where").toStdString(), Text(error, "text").toStdString(),
                            Whole(error, "code", -2147483647, 2147483647)};
  }
  if (version >= 3) {
    if (!Field(root, "wrote_to_ports").isBool()) Refuse("'wrote_to_ports' is not true or false");
    result.wrote_to_ports = root.value("wrote_to_ports").toBool();
    if (!Field(root, "measured_outcome").isNull()) {
      result.measured_outcome = NamedField<Outcome>(root, "measured_outcome");
    }
    const QJsonObject page = Field(root, "page").toObject();
    record.company = Text(page, "company").toStdString();
    record.part_number = Text(page, "part_number").toStdString();
  } else {
    // Older records do not say whether a port was written to, so it is derived from the error.
    // This has to come after result.error has been filled in.
    result.wrote_to_ports = WroteToPortsBefore(result.error);
  }
  return record;
}

}  // namespace

Expected<RunRecord> RecordFromJson(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) {
    return Error{"not valid JSON: " + error.errorString()};
  }
  // An array is valid JSON as well, but it has no fields to read.
  if (!document.isObject()) return Error{"not a JSON object"};
  // Only Problem is turned into an Error; other exceptions, such as running out of memory, pass on
  // to the caller.
  try {
    return Read(document.object());
  } catch (const Problem& problem) {
    return Error{problem.what};
  }
}

}  // namespace kovit::record
