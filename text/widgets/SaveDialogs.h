#pragma once

#include "text/SaveText.h"

#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace qm::text {

// Sets up the save dialog for text files: save mode, one file type
// "Text Files (*.txt)", ".txt" added to bare names, resizable, and no
// overwrite question of its own (Save Text asks its own).
void configureTextSaveDialog(QFileDialog& dialog);

// Save Text's dialog on a QFileDialog that lives as long as the window; the
// last chosen full name is kept with the dialog and offered again.
class FileDialogSave final : public SaveFileDialog {
public:
    explicit FileDialogSave(QFileDialog& dialog);
    std::optional<QString> run() override;

    static QString rememberedName(const QFileDialog& dialog);

private:
    QFileDialog& dialog_;
};

// The "Confirm" box: "OK to overwrite <name>", question icon, "&Yes"
// (default), "&No", "Cancel" (Esc and closing the box).
std::unique_ptr<QMessageBox> makeOverwriteBox(QWidget* parent, const QString& fileName);
OverwriteAnswer overwriteAnswerOf(const QMessageBox& box);

class MessageBoxOverwritePrompt final : public OverwritePrompt {
public:
    explicit MessageBoxOverwritePrompt(QWidget* parent) : parent_(parent) {}
    OverwriteAnswer ask(const QString& fileName) override;

private:
    QWidget* parent_;
};

} // namespace qm::text
