#pragma once

#include <QApplication>
#include <QWidget>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

namespace hoardwright::forms {

// Thrown to leave an event handler quietly: the loop goes on and no box is
// shown.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The program's title (the core's rule), lower-cased as Qt does.
QString applicationTitle(const QString& programPath);

// The application object: creates the forms and owns them, runs the
// message loop, and is the one place where an exception thrown by an event
// handler is caught and shown, so that the program carries on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    void initialize();

    // Makes a form, stores it in ref and keeps it; the first one made is
    // the main form, whose closing ends the loop.
    template <class Form>
    void createForm(Form*& ref)
    {
        auto form = std::make_unique<Form>();
        ref = form.get();
        adopt(std::move(form));
    }

    // Shows the main form and processes events until it is closed.
    void run();

    QString title() const { return title_; }

    void showException(const std::exception& e);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void adopt(std::unique_ptr<QWidget> form);

    QString title_;
    QWidget* mainForm_ = nullptr;
    std::vector<std::unique_ptr<QWidget>> forms_;
};

}  // namespace hoardwright::forms
