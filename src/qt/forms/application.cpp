#include "application.h"

#include "boxes.h"
#include "core/forms/formrules.h"

namespace hoardwright::qt {

QString applicationTitle(const QString& programPath)
{
    const auto lowerCase = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
    };
    return QString::fromStdString(forms::applicationTitle(programPath.toStdString(), lowerCase));
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{}

TApplication::~TApplication()
{
    // The forms go before the application object they belong to.
    forms_.clear();
}

void TApplication::Initialize()
{
    title_ = applicationTitle(QApplication::applicationFilePath());
}

void TApplication::adopt(std::unique_ptr<QWidget> form)
{
    if (!mainForm_)
        mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->show();
    exec();
}

void TApplication::showException(const std::exception& e)
{
    if (dynamic_cast<const Abort*>(&e))
        return;
    showError(QString::fromLocal8Bit(e.what()));
}

void TApplication::showError(const QString& message)
{
    showErrorBox(mainForm_, title_, message);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
    }
    return false;
}

void showCurrentException() noexcept
{
    QString message;
    try {
        throw;
    } catch (const Abort&) {
        return;
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message =
            QString::fromUtf8(forms::kUnexpectedError.data(), static_cast<qsizetype>(forms::kUnexpectedError.size()));
    }
    if (auto* application = qobject_cast<TApplication*>(QCoreApplication::instance()))
        application->showError(message);
    else
        showErrorBox(nullptr, applicationTitle(QCoreApplication::applicationFilePath()), message);
}

}  // namespace hoardwright::qt
