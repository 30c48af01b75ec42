#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "record/matrix.h"
#include "record/run_result.h"

namespace kovit::station {

// The relay -> input matrix, filling in as the walking-one steps come: a lit cell where an
// input read 1, a red frame where it read otherwise than expected, grey where not yet known.
class MatrixView : public QWidget {
 public:
  explicit MatrixView(QWidget* parent = nullptr);
  void Clear();
  void Show(const record::StepResult& step);
  // Cells of relay r (1..8) known so far.
  bool Known(int relay) const { return known_[relay - 1]; }
  const record::MatrixCell& Cell(int relay, int input) const {
    return cells_[relay - 1][input - 1];
  }
  // From its font: the matrix is as legible at any scale.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  void paintEvent(QPaintEvent*) override;
  record::RelayInputMatrix cells_{};
  std::array<bool, protocol::kChannels> known_{};
};

// The slowest settle time of each input as a bar of its two bounds, against the settle limit.
class SettleChart : public QWidget {
 public:
  explicit SettleChart(QWidget* parent = nullptr);
  void Show(const std::vector<record::StepResult>& steps, const record::Limits& limits);
  void Clear();
  // From its font, as wide as its widest bounds need.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  void paintEvent(QPaintEvent*) override;
  record::SettleBounds slowest_;
  record::Limits limits_;
};

}  // namespace kovit::station
