// test_service SCRIPT [--port N]: serves the scripted answers on 127.0.0.1 and prints every request it
// receives (method, path, headers, body bytes) on stdout. Its first line is "listening on <base URL>".
//
// SCRIPT is a JSON object from path to one answer or a list of answers given in turn (the last repeats):
//   {"/api/profile": {"status": 200, "contentType": "application/json", "body": {...}}}
// "body" is sent as JSON text, or as it is when it is a string; "contentType" defaults to
// application/json, null sends none; "headDelayMs", "streamEveryMs", "bearer" and "code" as in
// ScriptedAnswer.
#include "support/test_service.h"

#include <nlohmann/json.hpp>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

using Json = nlohmann::ordered_json;

ScriptedAnswer answerFrom(const Json& object) {
    ScriptedAnswer answer;
    answer.status = object.value("status", 200);
    if (object.contains("contentType"))
        answer.contentType = object["contentType"].is_null()
                                 ? QByteArray()
                                 : QByteArray::fromStdString(object["contentType"].get<std::string>());
    if (object.contains("body"))
        answer.body = QByteArray::fromStdString(object["body"].is_string() ? object["body"].get<std::string>()
                                                                           : object["body"].dump());
    answer.headDelay = std::chrono::milliseconds(object.value("headDelayMs", 0));
    answer.streamEvery = std::chrono::milliseconds(object.value("streamEveryMs", 0));
    answer.bearer = QByteArray::fromStdString(object.value("bearer", std::string()));
    answer.code = QByteArray::fromStdString(object.value("code", std::string()));
    return answer;
}

void print(const RecordedRequest& request) {
    QByteArray text = request.method + ' ' + request.path.toUtf8() + '\n';
    for (const auto& [name, value] : request.headers)
        text += name + ": " + value + '\n';
    text += '\n' + request.body + "\n--\n";
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("script"), QStringLiteral("JSON file of scripted answers"));
    parser.addOption({QStringLiteral("port"), QStringLiteral("port to listen on (default: any free one)"),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(64);

    QFile file(parser.positionalArguments().first());
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return 2;
    }
    try {
        const Json script = Json::parse(file.readAll().toStdString());
        TestService service(parser.value(QStringLiteral("port")).toUShort());
        for (const auto& [path, answers] : script.items()) {
            QList<ScriptedAnswer> list;
            for (const Json& answer : answers.is_array() ? answers : Json::array({answers}))
                list.append(answerFrom(answer));
            service.script(QString::fromStdString(path), list);
        }
        QObject::connect(&service, &TestService::recorded, &print);
        std::printf("listening on %s\n", qPrintable(service.baseUrl()));
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), error.what());
        return 2;
    }
}
