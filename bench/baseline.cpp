// The floor for start-up: a bare Qt Widgets window with the same controls
// at the same places as Hoardwright's, and nothing else.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Hoardwright"));
    window.setFixedSize(396, 183);
    const struct {
        const char* text;
        int x, y;
    } labels[] = {
        {"None", 32, 72}, {"Hoardwright", 88, 8}, {"Current File:", 32, 56}, {"Gold:", 32, 128}, {"Footer", 8, 168}};
    for (const auto& l : labels)
        (new QLabel(QString::fromLatin1(l.text), &window))->move(l.x, l.y);
    const struct {
        const char* text;
        int x, y;
    } buttons[] = {{"Fix", 200, 144}, {"Exit", 296, 144}, {"Choose File", 32, 96}};
    for (const auto& b : buttons)
        (new QPushButton(QString::fromLatin1(b.text), &window))->setGeometry(b.x, b.y, 75, 25);
    (new QLineEdit(QStringLiteral("0"), &window))->setGeometry(32, 144, 81, 22);
    window.show();
    return app.exec();
}
