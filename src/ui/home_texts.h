#pragma once

#include "model/model_texts.h"

#include <QString>

// What the connection controller shows on the main screen, in its message bar and in its dialogs.
namespace texts {

// The window's title in a demo run.
inline const QString demoWindowTitle =
    QStringLiteral("Kiv — Демо-режим: тестовый сервис, настоящего VPN нет");

// Units of the connected view's traffic rates.
inline const QString bytesPerSecond = QStringLiteral("Б/с");
inline const QString kilobytesPerSecond = QStringLiteral("КБ/с");
inline const QString megabytesPerSecond = QStringLiteral("МБ/с");
inline const QString gigabytesPerSecond = QStringLiteral("ГБ/с");

// Connection states and their details.
inline const QString notConnected = QStringLiteral("Не подключено");
inline const QString noConnection = QStringLiteral("Нет связи");
inline const QString connected = QStringLiteral("Подключено");
inline const QString connecting = QStringLiteral("Подключение…");
inline const QString reconnecting = QStringLiteral("Переподключение…");
inline const QString disconnecting = QStringLiteral("Отключение…");
inline const QString disconnected = QStringLiteral("Отключено");
inline const QString cancelled = QStringLiteral("Отменено");
// A lost session being brought back; the detail says why it was lost or what it waits for.
inline const QString recovering = QStringLiteral("Восстанавливаю соединение…");
inline QString serverReplaced(const QString& silent, const QString& taking) {
    return QStringLiteral("Сервер «") + silent + QStringLiteral("» не отвечает — подключено через «") +
           taking + QStringLiteral("»");
}
// A system notification, followed by the last failure.
inline const QString sessionLostNotice = QStringLiteral("VPN отключён, восстановить не удалось: ");
inline const QString disconnectFailed = QStringLiteral("Не удалось отключить");
inline const QString addAlwaysRoutes = QStringLiteral("Добавь «всегда через VPN» в Настройках");
inline const QString noAlwaysRoutes = QStringLiteral("Нет правил «всегда через VPN»");
inline const QString tunnelFell = QStringLiteral("Туннель упал. Нажми Connect ещё раз.");
inline const QString tunnelStopped = QStringLiteral("Туннель остановился");
inline const QString tunnelStoppedPressConnect =
    QStringLiteral("Туннель остановился — нажми Connect ещё раз");

// The emergency reset.
inline const QString resetting = QStringLiteral("Сброс VPN…");
inline const QString vpnReset = QStringLiteral("VPN сброшен");
inline const QString resetHint = QStringLiteral("\nЕсли не помогло — останови Kiv в настройках Android.");
// A failure that already names the last resort gets no reset hint.
inline const QString lastResortNamed = QStringLiteral("настройках Android");

// The profile.
inline const QString noProfile = QStringLiteral("Нет профиля");
inline const QString& noServers = texts::model::noServers;
inline const QString restoredFromServer = QStringLiteral("Восстановлено с сервера");

// Keys: typed, pasted, read from a picture or brought by a link.
inline const QString notAKey = QStringLiteral("Не похоже на ключ Kiv");
inline const QString keyShape = QStringLiteral("Нужен 8-символьный ключ (как в QR из админки)");
inline const QString loggingIn = QStringLiteral("Вход…");
inline const QString loginFailed = QStringLiteral("Ошибка входа");
inline const QString clipboardEmpty = QStringLiteral("Буфер обмена пуст");
inline const QString qrUnreadable = QStringLiteral("Не удалось прочитать QR: ");
inline const QString noKeyInPicture = QStringLiteral("В изображении не найден ключ Kiv");
inline const QString linkKeyFailed = QStringLiteral("Ключ из ссылки: ");
inline const QString changeKeyTitle = QStringLiteral("Сменить ключ?");
inline const QString change = QStringLiteral("Сменить");
inline const QString cancel = QStringLiteral("Отмена");
inline QString changeKeyQuestion(const QString& from, const QString& to) {
    return QStringLiteral("Сменить ключ «") + from + QStringLiteral("» на «") + to + QStringLiteral("»?");
}

// Preferences that could not be written.
inline QString settingsNotSaved(const QString& file) {
    return QStringLiteral("Не удалось сохранить настройки в ") + file +
           QStringLiteral(". Изменения действуют до выхода из Kiv.");
}

// Closing the window.
inline const QString closeTitle = QStringLiteral("Скрыть или выйти?");
inline const QString closeExplanation =
    QStringLiteral("Скрыть — приложение останется в трее, VPN не отключится.");
inline const QString rememberChoice = QStringLiteral("Запомнить выбор");
inline const QString hideToTray = QStringLiteral("Скрыть");
inline const QString exitApp = QStringLiteral("Выйти");

} // namespace texts
