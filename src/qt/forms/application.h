#pragma once

#include <QApplication>
#include <QWidget>
#include <QString>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace hoardwright::qt {

// Thrown to leave an event handler quietly: the loop goes on and no box is
// shown.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The program's title (the core's rule), lower-cased as Qt does.
QString applicationTitle(const QString& programPath);

// The application object: creates the forms and owns them, runs the
// message loop, and shows an error that reaches it in the error box, so
// that the program carries on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void Initialize();

    // Makes a form, stores it in ref and keeps it; the first one made is
    // the main form, whose closing ends the loop.
    template <class Form>
    void CreateForm(Form*& ref)
    {
        auto form = std::make_unique<Form>();
        ref = form.get();
        adopt(std::move(form));
    }

    // Shows the main form and processes events until it is closed.
    void Run();

    QString title() const { return title_; }

    void showException(const std::exception& e);
    // The error box with the application's title, owned by the main form.
    void showError(const QString& message);

    // The last net for an exception that left a handler anyway; handlers
    // run through runHandler() so that none does.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void adopt(std::unique_ptr<QWidget> form);

    QString title_;
    QWidget* mainForm_ = nullptr;
    std::vector<std::unique_ptr<QWidget>> forms_;
};

// Shows the exception being handled in the error box (nothing for Abort).
// Only to be called from a catch block.
void showCurrentException() noexcept;

// Runs an event handler so that no exception leaves it. Qt's event dispatch
// cannot carry one: unwinding through Qt's frames skips their clean-up, so an
// error is shown here, at the handler's edge, and the loop goes on.
template <class Handler>
void runHandler(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        showCurrentException();
    }
}

// A handler for connect() that runs through runHandler().
template <class Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)]() mutable { runHandler(handler); };
}

}  // namespace hoardwright::qt
