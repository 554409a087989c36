#pragma once

#include "image/scan/ScanBackend.h"

#include <QDialog>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace qm::scan {

// The settings window of a device that has none of its own (SANE): built from
// the device's options, with "Scan" and "Cancel" and a progress bar while the
// page is read. Reading runs on a worker thread; the window stays responsive
// and "Cancel" stops the scan.
class ScanDialog : public QDialog {
    Q_OBJECT
public:
    ScanDialog(ScanDevice& device, const QString& deviceName, QWidget* parent = nullptr);
    ~ScanDialog() override;

    // After exec(): Done with the picture, Cancelled, or Lost with its message.
    ScanResult& scanResult() { return result_; }

    // Starts the scan as the "Scan" button does.
    void startScan();
    bool scanning() const { return worker_.joinable(); }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuild();
    QWidget* editorFor(const ScanOption& option);
    void apply(const ScanOption& option, const OptionValue& value);
    void scheduleRebuild();
    void poll();
    void finishScan();
    void showProblem(const QString& text);

    ScanDevice& device_;
    std::vector<ScanOption> options_;
    QVBoxLayout* basicLayout_ = nullptr;
    QWidget* basic_ = nullptr;
    QWidget* more_ = nullptr;
    QToolButton* moreToggle_ = nullptr;
    QScrollArea* moreArea_ = nullptr;
    QLabel* problem_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* scanButton_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    bool rebuildPending_ = false;

    std::thread worker_;
    std::atomic<bool> workerDone_{false};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<std::int64_t> done_{0}, total_{-1};
    ScanResult result_;
    bool closeAfterScan_ = false;
};

} // namespace qm::scan
