#include "application.h"

#include "boxes.h"
#include "core/forms/formrules.h"

namespace hoardwright::forms {

QString applicationTitle(const QString& programPath)
{
    const auto lowerCase = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
    };
    return QString::fromStdString(forms::applicationTitle(programPath.toStdString(), lowerCase));
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

Application::~Application()
{
    // The forms go before the application object they belong to.
    forms_.clear();
}

void Application::initialize()
{
    title_ = applicationTitle(QApplication::applicationFilePath());
}

void Application::adopt(std::unique_ptr<QWidget> form)
{
    if (!mainForm_)
        mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void Application::run()
{
    if (!mainForm_)
        return;
    mainForm_->show();
    exec();
}

void Application::showException(const std::exception& e)
{
    if (dynamic_cast<const Abort*>(&e))
        return;
    showErrorBox(mainForm_, title_, QString::fromLocal8Bit(e.what()));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showErrorBox(mainForm_, title_, QStringLiteral("An unexpected error occurred"));
    }
    return false;
}

}  // namespace hoardwright::forms
