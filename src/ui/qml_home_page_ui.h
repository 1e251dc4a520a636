#pragma once

#include "ui/home_page_ui.h"
#include "ui/settings_page_state.h"
#include "core/completion_latch.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>

class AppWindow;

// The screens' side of the controller's questions. Each question goes to the QML window as a signal with
// a number; the dialog that shows it answers through the matching answer call. A question still open when
// this object goes away is answered as if dismissed.
class QmlHomePageUi : public QObject, public HomePageUi {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dialogs' bridge is the application's.")
public:
    explicit QmlHomePageUi(AppWindow& window, QObject* parent = nullptr);
    ~QmlHomePageUi() override;

    QCoro::Task<std::optional<QString>> askKey(QString prefill) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString yesLabel, QString noLabel) override;
    QCoro::Task<QString> clipboardText() override;
    void setClipboardText(const QString& text) override;
    QCoro::Task<std::optional<QString>> chooseImageFile() override;
    QCoro::Task<> openSettings(SettingsPageArgs args) override;
    QCoro::Task<> showWindow() override;
    QCoro::Task<> focusWindow() override;
    QCoro::Task<std::optional<CloseAnswer>> askClose(CloseDialogTexts texts) override;

    // The dialogs' answers. A dismissed key dialog answers given = false; a dismissed close dialog answers
    // Close.Ask, and so does any other action than Close.Hide and Close.Exit.
    Q_INVOKABLE void answerKey(int question, bool given, const QString& text);
    Q_INVOKABLE void answerConfirm(int question, bool yes);
    Q_INVOKABLE void answerClose(int question, Close::Action action, bool remember);

    // How many questions wait for an answer.
    int openQuestions() const { return static_cast<int>(m_questions.size()); }

Q_SIGNALS:
    void keyAsked(int question, const QString& prefill);
    void confirmAsked(int question, const QString& title, const QString& text, const QString& yesLabel,
                      const QString& noLabel);
    void closeAsked(int question, const QString& title, const QString& text, const QString& remember,
                    const QString& hide, const QString& exit);
    // The settings page to push; it tells when it has left the screen.
    void settingsOpened(SettingsPageState* page);

private:
    struct Question {
        CompletionLatch answered;
        QVariant value; // invalid when dismissed
    };
    // Opens a question, lets `ask` show it under its number, and waits for the answer.
    QCoro::Task<QVariant> awaitAnswer(std::function<void(int)> ask);
    void settle(int question, QVariant value);

    AppWindow& m_window;
    std::map<int, std::shared_ptr<Question>> m_questions;
    int m_lastQuestion = 0;
};
