#include "core/documents/publish.h"

#include "core/app/settings_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

namespace docs {

namespace {

QString home() { return QDir::homePath(); }

// A file holding passwords that another user can read gives them away: refused.
QString netrcProblem(const QString& netrc)
{
    const QFileInfo f(netrc);
    if (!f.exists()) return {};
    if (!f.isFile()) return QStringLiteral("файл паролей ") + netrc + QStringLiteral(" — не файл");
    if (f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther))
        return QStringLiteral("файл паролей ") + netrc + QStringLiteral(" доступен другим пользователям: сделайте chmod 600 ") + netrc;
    return {};
}

size_t collect(char* data, size_t size, size_t n, void* to)
{
    static_cast<QByteArray*>(to)->append(data, qsizetype(size * n));
    return size * n;
}

struct Sending {
    const QByteArray* bytes;
    qsizetype at = 0;
};
size_t give(char* into, size_t size, size_t n, void* from)
{
    auto* s = static_cast<Sending*>(from);
    const size_t left = size_t(s->bytes->size() - s->at), taken = std::min(left, size * n);
    memcpy(into, s->bytes->constData() + s->at, taken);
    s->at += qsizetype(taken);
    return taken;
}

// One transfer: the bytes up (upload) or down (into got); false with why.
bool transfer(const QString& url, const QString& netrc, const QByteArray* upload, QByteArray* got, QString* why)
{
    CURL* c = curl_easy_init();
    if (!c) return *why = QStringLiteral("не удалось начать передачу"), false;
    char error[CURL_ERROR_SIZE] = {0};
    const QByteArray u = url.toUtf8(), rc = netrc.toLocal8Bit(), known = (home() + QStringLiteral("/.ssh/known_hosts")).toLocal8Bit();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(c, CURLOPT_NETRC, long(CURL_NETRC_OPTIONAL));
    curl_easy_setopt(c, CURLOPT_NETRC_FILE, rc.constData());
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC)); // sent at once, never probed with the file's body
    // Certificates are checked (the system's); an SSH host must be one the user knows.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSH_KNOWNHOSTS, known.constData());
    curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY | CURLSSH_AUTH_PASSWORD));
    // The user's key where the preferences name one, else ~/.ssh/id_rsa.
    const QByteArray key = settings::keys::SchoolSshKey.get().trimmed().toLocal8Bit();
    if (!key.isEmpty()) curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, key.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http,sftp");
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    Sending s{upload, 0};
    if (upload) {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, give);
        curl_easy_setopt(c, CURLOPT_READDATA, &s);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload->size()));
    } else {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, got);
    }
    const CURLcode r = curl_easy_perform(c);
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(c);
    if (r == CURLE_OK) return true;
    QString said;
    switch (r) {
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED: said = QStringLiteral("сайт не принял логин или не дал права записи (логин и пароль — в ") + netrc + QLatin1Char(')'); break;
    case CURLE_COULDNT_RESOLVE_HOST: said = QStringLiteral("не найден адрес сайта"); break;
    case CURLE_COULDNT_CONNECT: said = QStringLiteral("сайт не отвечает"); break;
    case CURLE_OPERATION_TIMEDOUT: said = QStringLiteral("сайт не ответил вовремя"); break;
    case CURLE_PEER_FAILED_VERIFICATION:
        said = url.startsWith(QLatin1String("sftp:"), Qt::CaseInsensitive)
                   ? QStringLiteral("ошибка SSH: ключа сервера нет в ~/.ssh/known_hosts или он не совпадает (подключитесь к серверу один раз командой sftp и сверьте ключ)")
                   : QStringLiteral("сертификат сайта не прошёл проверку");
        break;
    case CURLE_SSH: said = QStringLiteral("ошибка SSH: ключ сервера не совпадает с ~/.ssh/known_hosts, его там нет, или ключ пользователя не принят"); break;
    case CURLE_HTTP_RETURNED_ERROR:
        said = code == 401 || code == 403 ? QStringLiteral("сайт не принял логин или не дал права записи (логин и пароль — в ") + netrc + QLatin1Char(')')
                                          : QStringLiteral("сайт ответил кодом ") + QString::number(code);
        break;
    default: said = QString::fromUtf8(error[0] ? error : curl_easy_strerror(r)); break;
    }
    return *why = said, false;
}

bool localHost(const QString& host)
{
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("[::1]");
}

} // namespace

QString Publish_Target() { return settings::keys::SchoolPublish.get().trimmed(); }

QString Publish_Netrc()
{
    const QString kept = settings::keys::SchoolNetrc.get().trimmed();
    return kept.isEmpty() ? home() + QStringLiteral("/.netrc") : kept;
}

Published Publish_File(const QString& file, const QString& target, const QString& netrc)
{
    Published p;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return p.why = QStringLiteral("не читается файл ") + file, p;
    const QByteArray bytes = in.readAll();
    const QString name = QFileInfo(file).fileName();
    const QString t = target.trimmed();
    if (t.isEmpty()) return p.why = QStringLiteral("не задано, куда публиковать (Настройки: «Публиковать меню для сайта школы»)"), p;
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A folder: a share mounted here, or file://.
    if (scheme.isEmpty() || scheme == QLatin1String("file") || (scheme.size() == 1 && t.contains(QLatin1Char(':')))) {
        const QString folder = scheme == QLatin1String("file") ? url.toLocalFile() : t;
        if (!QFileInfo(folder).isDir()) return p.why = QStringLiteral("нет папки ") + folder, p;
        p.where = QDir(folder).absoluteFilePath(name);
        QSaveFile out(p.where);
        out.setDirectWriteFallback(true);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return p.why = QStringLiteral("не записан ") + p.where + QStringLiteral(": ") + out.errorString(), p;
        QFile back(p.where);
        if (!back.open(QIODevice::ReadOnly) || back.readAll() != bytes) return p.why = QStringLiteral("записанный файл не совпадает с отправленным"), p;
        p.done = true;
        p.bytes = bytes.size();
        return p;
    }
    if (!url.isValid() || url.host().isEmpty()) return p.why = QStringLiteral("не адрес: ") + t, p;
    if (scheme == QLatin1String("http") && !localHost(url.host()))
        return p.why = QStringLiteral("по http:// логин и пароль идут открыто: нужен адрес https://"), p;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("sftp"))
        return p.why = QStringLiteral("адрес должен начинаться с https://, sftp:// или быть папкой: ") + t, p;
    if (!url.userInfo().isEmpty() && !url.password().isEmpty())
        return p.why = QStringLiteral("пароль в адресе не хранится: укажите его в ") + netrc, p;
    if (const QString bad = netrcProblem(netrc); !bad.isEmpty()) return p.why = bad, p;
    QUrl where = url;
    QString path = where.path();
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    where.setPath(path + name);
    p.where = where.toString(QUrl::RemovePassword);
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!started) return p.why = QStringLiteral("не удалось начать передачу"), p;
    const QString address = QString::fromUtf8(where.toEncoded());
    if (!transfer(address, netrc, &bytes, nullptr, &p.why)) return p;
    QByteArray got;
    QString why;
    if (!transfer(address, netrc, nullptr, &got, &why)) return p.why = QStringLiteral("файл отправлен, но не читается с сайта: ") + why, p;
    if (got != bytes)
        return p.why = QStringLiteral("на сайте не тот файл: отправлено ") + QString::number(bytes.size()) + QStringLiteral(" байт, прочитано ") +
                       QString::number(got.size()),
               p;
    p.done = true;
    p.bytes = bytes.size();
    return p;
}

} // namespace docs
