// What a station is doing at the moment its card is drawn, and which day is its today: pure
// rules over the state read from the store, each edge a row.
#include <gtest/gtest.h>

#include <QDateTime>

#include "board/line_state.h"

namespace kovit::board {
namespace {

StationState Station(const char* name, const char* started_utc, const char* started_local) {
  StationState station;
  station.latest.station = name;
  station.latest.started_utc = started_utc;
  station.latest.started_local = started_local;
  return station;
}

TEST(LineState, ATestingQuietOrIdleStationByItsLatestRunAndTheOthers) {
  const QDateTime now = QDateTime::fromString("2027-01-05T10:00:00Z", Qt::ISODate);
  struct Case {
    const char* name;
    const char* station_ran;  // its latest run's start, UTC
    const char* other_ran;    // another station's
    Activity activity;
  };
  const std::vector<Case> cases{
      {"a run a minute ago", "2027-01-05T09:59:00Z", "2027-01-05T09:00:00Z", Activity::kTesting},
      {"a run 9 min 59 s ago", "2027-01-05T09:50:01Z", "2027-01-05T09:00:00Z", Activity::kTesting},
      {"none for 10 min while another ran", "2027-01-05T09:50:00Z", "2027-01-05T09:58:00Z",
       Activity::kQuiet},
      {"none for an hour while another ran", "2027-01-05T09:00:00Z", "2027-01-05T09:59:59Z",
       Activity::kQuiet},
      {"none for 10 min, nor the other", "2027-01-05T09:50:00Z", "2027-01-05T09:45:00Z",
       Activity::kIdle},
      {"the night: none since yesterday", "2027-01-04T17:00:00Z", "2027-01-04T17:05:00Z",
       Activity::kIdle},
      // A clock set back at the station: its run "in the future" is a run just now.
      {"a run that started after now", "2027-01-05T10:05:00Z", "2027-01-05T09:00:00Z",
       Activity::kTesting},
  };
  for (const Case& c : cases) {
    LineState state;
    state.stations = {Station("line-1", c.station_ran, ""), Station("line-2", c.other_ran, "")};
    EXPECT_EQ(ActivityOf(state, state.stations[0], now, std::chrono::minutes(10)), c.activity)
        << c.name;
  }
}

TEST(LineState, AStationsTodayIsItsOwnLocalDay) {
  struct Case {
    const char* started_local;  // its latest run, with its offset
    const char* now_utc;
    const char* today;
  };
  for (const Case& c : {Case{"2027-01-05T09:00:00.000+03:00", "2027-01-05T20:59:00Z", "2027-01-05"},
                        Case{"2027-01-05T09:00:00.000+03:00", "2027-01-05T21:00:00Z", "2027-01-06"},
                        Case{"2027-01-05T09:00:00.000-05:00", "2027-01-06T04:59:00Z", "2027-01-05"},
                        Case{"2027-01-05T09:00:00.000Z", "2027-01-05T23:59:59Z", "2027-01-05"},
                        Case{"", "2027-01-05T23:00:00Z", "2027-01-05"}}) {
    StationState station = Station("line-1", "", c.started_local);
    const QDateTime now = QDateTime::fromString(c.now_utc, Qt::ISODate);
    EXPECT_EQ(TodayOf(station.latest, now).toString(Qt::ISODate).toStdString(), c.today)
        << c.started_local << " at " << c.now_utc;
    LineState state;
    station.today = TodayOf(station.latest, now);
    state.stations = {station};
    EXPECT_TRUE(StillToday(state, now));
    EXPECT_FALSE(StillToday(state, now.addDays(1)));
  }
}

}  // namespace
}  // namespace kovit::board
