#pragma once

#include <QUiLoader>

// Builds a screen from a form description: the client's six form classes by their exact
// class names, text boxes as boxes that contain the server's markup (ContainedTextEdit),
// every other class by the standard loader. A description can create only
// these and Qt's standard widgets: no designer plugin is ever loaded, whatever the
// library paths hold.
class VuUiLoader : public QUiLoader
{
    Q_OBJECT
public:
    explicit VuUiLoader(QObject* parent = nullptr);
    ~VuUiLoader() override;

    QWidget* createWidget(const QString& className, QWidget* parent = nullptr,
                          const QString& name = QString()) override;

private:
    static QWidget* newTextBox(QWidget* parent, bool browser);
};
