#include "ViewController/Main/Bottom/OSInstaller/Child/VC/LocalInstallerDialog.h"

#include <QFileDialog>

#include <memory>

#include "Platform/Paths.h"

namespace LocalInstallerDialog {

void open(QWidget* over, OSInstallerScreenEnvironment::ChoiceHandler answer) {
  QWidget* window = over ? over->window() : nullptr;
  if (!window) return;
  auto* dialog = new QFileDialog(window);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setNameFilter(QStringLiteral("macOS installers (*.pkg *.app)"));
  dialog->setDirectory(QString::fromStdString(vc::Paths::downloadsFolder()));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto chosen = std::make_shared<std::optional<QString>>();
  QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [dialog, chosen](const QString& folder) {
    if (!folder.endsWith(QStringLiteral(".app"))) return;
    *chosen = folder;
    static_cast<QDialog*>(dialog)->accept();
  });
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen, answer](int result) {
    if (result != QDialog::Accepted) return answer(std::nullopt);
    if (!*chosen && !dialog->selectedFiles().isEmpty()) *chosen = dialog->selectedFiles().front();
    answer(*chosen);
  });
  dialog->open();
}

}  // namespace LocalInstallerDialog
