/*
 * Lets coroutines put questions to the screens and wait for the answers. awaitAnswer() numbers a
 * question, stores it and emits a signal carrying the number; the screen answers with that number,
 * and settle() stores the value and wakes the waiter. An invalid QVariant stands for no answer
 * throughout. The file dialog and the settings page use the same path, with their closing as the
 * answer.
 */
#include "ui/qml_home_page_ui.h"

#include "ui/settings_page_state.h"
#include "desktop/app_window.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>

QmlHomePageUi::QmlHomePageUi(AppWindow& window, QObject* parent) : QObject(parent), m_window(window) {}

// Wakes whoever still waits, with the value left invalid: askKey() then gives no key and confirm()
// gives no. The map is emptied first, so nothing a resumed waiter does can disturb the loop.
QmlHomePageUi::~QmlHomePageUi() {
    for (auto& [number, question] : std::exchange(m_questions, {}))
        question->answered.open();
}

QCoro::Task<QVariant> QmlHomePageUi::awaitAnswer(std::function<void(int)> ask) {
    const int number = ++m_lastQuestion;
    // Shared with the map, so the waiter can still read the value after settle() has erased the
    // entry or this object is gone.
    auto question = std::make_shared<Question>();
    // Entered before asking, because a handler may answer from within the signal and settle() must
    // find the number.
    m_questions.emplace(number, question);
    ask(number);
    co_await question->answered.wait();
    // Only the question is touched from here: this object may be gone.
    co_return question->value;
}

void QmlHomePageUi::settle(int number, QVariant value) {
    const auto found = m_questions.find(number);
    if (found == m_questions.end())
        return; // answered twice, or never asked
    const std::shared_ptr<Question> question = found->second;
    // Erased before the latch opens, so a second answer to the same number finds nothing.
    m_questions.erase(found);
    // Has to be in place before the latch opens, as the waiter reads it on resuming.
    question->value = std::move(value);
    question->answered.open();
}

QCoro::Task<std::optional<QString>> QmlHomePageUi::askKey(QString prefill) {
    const QVariant answer =
        co_await awaitAnswer([this, prefill](int number) { Q_EMIT keyAsked(number, prefill); });
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<bool> QmlHomePageUi::confirm(QString title, QString text, QString yesLabel, QString noLabel) {
    // Capturing by reference holds because the parameters live in this coroutine's frame, which
    // stays until the answer is there.
    const QVariant answer = co_await awaitAnswer(
        [&](int number) { Q_EMIT confirmAsked(number, title, text, yesLabel, noLabel); });
    // A question dropped without an answer counts as no.
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<std::optional<CloseAnswer>> QmlHomePageUi::askClose(CloseDialogTexts texts) {
    const QVariant answer = co_await awaitAnswer([&](int number) {
        Q_EMIT closeAsked(number, texts.title, texts.text, texts.remember, texts.hide, texts.exit);
    });
    if (!answer.isValid())
        co_return std::nullopt;
    const QVariantMap chosen = answer.toMap();
    co_return CloseAnswer{chosen.value(QStringLiteral("action")).value<Close::Action>(),
                          chosen.value(QStringLiteral("remember")).toBool()};
}

void QmlHomePageUi::answerKey(int question, bool given, const QString& text) {
    // An empty text that was given is still a valid QVariant, so it stays distinct from a
    // cancelled dialog.
    settle(question, given ? QVariant(text) : QVariant());
}

void QmlHomePageUi::answerConfirm(int question, bool yes) {
    settle(question, yes);
}

void QmlHomePageUi::answerClose(int question, Close::Action action, bool remember) {
    // An action other than Hide or Exit, such as Ask, counts as no answer. Hide with remember set
    // travels as a map and comes out of askClose() as CloseAnswer{Hide, true}.
    if (action != Close::Action::Hide && action != Close::Action::Exit) {
        settle(question, {});
        return;
    }
    settle(question, QVariantMap{{QStringLiteral("action"), QVariant::fromValue(action)},
                                 {QStringLiteral("remember"), remember}});
}

QCoro::Task<QString> QmlHomePageUi::clipboardText() {
    co_return QGuiApplication::clipboard()->text();
}

void QmlHomePageUi::setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

// Gives the chosen path, or none when the dialog is cancelled.
QCoro::Task<std::optional<QString>> QmlHomePageUi::chooseImageFile() {
    auto* dialog = new QFileDialog(nullptr, QString(), QString(),
                                   QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog has no parent, so it deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QFileDialog> guard(dialog);
    const QVariant chosen = co_await awaitAnswer([this, dialog](int number) {
        connect(dialog, &QFileDialog::fileSelected, this,
                [this, number](const QString& path) { settle(number, path); });
        // Cancelling brings this signal without a file. After a choice both signals arrive, and
        // settle() ignores the second.
        connect(dialog, &QFileDialog::finished, this, [this, number] { settle(number, {}); });
        dialog->open();
    });
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return chosen.toString();
}

// Ends when the page reports that it was closed, not when it is shown.
QCoro::Task<> QmlHomePageUi::openSettings(SettingsPageArgs args) {
    // The page's confirm hook and the code after the wait may run when this object is gone, so
    // they go through a guarded pointer.
    const QPointer<QmlHomePageUi> self(this);
    auto* page = new SettingsPageState(
        std::move(args),
        [self](QString title, QString text, QString yesLabel, QString noLabel) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->confirm(std::move(title), std::move(text), std::move(yesLabel),
                                             std::move(noLabel));
        },
        this);
    co_await awaitAnswer([this, page](int number) {
        connect(page, &SettingsPageState::closed, this, [this, number] { settle(number, {}); });
        Q_EMIT settingsOpened(page);
    });
    // If this object is gone, the page went with it as its child.
    if (self)
        page->deleteLater();
}

// Finishes without waiting; it is a coroutine only to fit the interface, as is focusWindow().
QCoro::Task<> QmlHomePageUi::showWindow() {
    m_window.show();
    co_return;
}

QCoro::Task<> QmlHomePageUi::focusWindow() {
    m_window.focus();
    co_return;
}
