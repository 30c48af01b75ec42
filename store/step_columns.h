#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "record/run_result.h"

namespace kovit::store {

// A step's eight measurements as three columns of its row, input 1 first, each value
// separated by a comma: settle times' latest and earliest bounds in microseconds (empty
// where the channel did not settle), reversals, and the run's verdicts by name. One row a step
// instead of eight keeps a run's entry small; a channel's levels are the bits of the step's
// expected and read bytes.
struct StepColumns {
  std::array<record::ChannelMeasurement, protocol::kChannels> channels{};

  QString Settles() const {
    return Join([](const record::ChannelMeasurement& m) {
      return m.settle ? QString::number(m.settle->count()) : QString();
    });
  }
  QString SettledAfter() const {
    return Join([](const record::ChannelMeasurement& m) {
      return m.settled_after ? QString::number(m.settled_after->count()) : QString();
    });
  }
  QString Chatters() const {
    return Join([](const record::ChannelMeasurement& m) { return QString::number(m.chatter); });
  }
  QString Results() const {
    return Join([](const record::ChannelMeasurement& m) {
      return QString::fromLatin1(record::Name(m.verdict));
    });
  }

 private:
  template <class Column>
  QString Join(Column column) const {
    QStringList values;
    for (const auto& m : channels) values << column(m);
    return values.join(',');
  }
};

}  // namespace kovit::store
