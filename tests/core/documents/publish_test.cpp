// The school's file taken to the site: a folder, a WebDAV site behind a login, an SFTP server
// that knows the user's key; what reached it read back; what would give a password away, or
// a site that keeps another file, refused and said.
#include "support/test_env.h"

#include "core/app/settings_store.h"
#include "core/documents/publish.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class PublishTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("2024-01-15-sm.xlsx");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        bytes = QByteArray("PK\x03\x04 the day's menu ") + QByteArray(5000, 'x');
        f.write(bytes);
    }
    void TearDown() override
    {
        for (QProcess* p : servers) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
    }
    QString netrc(const QString& text, QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        const QString path = dir.filePath(".netrc");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        f.setPermissions(mode);
        return path;
    }
    // The site's port; its files in folder.
    int dav(const QString& folder, bool corrupt = false)
    {
        QDir().mkpath(folder);
        auto* p = new QProcess;
        QStringList args{QStringLiteral(TESTS_DIR "/support/dav_server.py"), folder, "повар", "секрет 7"};
        if (corrupt) args << "--corrupt";
        p->start("/usr/bin/python3", args);
        servers.append(p);
        EXPECT_TRUE(p->waitForReadyRead(10000));
        return p->readLine().trimmed().toInt();
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString file;
    QByteArray bytes;
    QList<QProcess*> servers;
};

} // namespace

TEST_F(PublishTest, IntoAFolderTheFileIsReplacedAndReadBack)
{
    const QString share = dir.filePath("share");
    QDir().mkpath(share);
    QFile old(share + "/2024-01-15-sm.xlsx");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the menu of yesterday");
    old.close();
    for (const QString& target : {share, "file://" + share}) {
        const docs::Published p = docs::Publish_File(file, target);
        EXPECT_TRUE(p.done) << p.why.toStdString();
        EXPECT_EQ(p.where, share + "/2024-01-15-sm.xlsx");
        EXPECT_EQ(p.bytes, bytes.size());
        EXPECT_EQ(read(p.where), bytes);
    }
    const docs::Published none = docs::Publish_File(file, dir.filePath("нет такой"));
    EXPECT_FALSE(none.done);
    EXPECT_EQ(none.why, "нет папки " + dir.filePath("нет такой"));
    EXPECT_FALSE(docs::Publish_File(file, QString()).done);
}

TEST_F(PublishTest, ToAWebDavSiteWithTheLoginFromTheUsersOwnFile)
{
    const QString site = dir.filePath("site");
    const QString url = "http://127.0.0.1:" + QString::number(dav(site)) + "/food/";
    const docs::Published p = docs::Publish_File(file, url, netrc("machine 127.0.0.1 login повар password \"секрет 7\"\n"));
    ASSERT_TRUE(p.done) << p.why.toStdString();
    EXPECT_EQ(p.where, url + "2024-01-15-sm.xlsx");
    EXPECT_EQ(read(site + "/2024-01-15-sm.xlsx"), bytes);

    // What stands in the way is said; nothing is said to be there that is not.
    const struct {
        const char* netrc;
        QFileDevice::Permissions mode;
        const char* said;
    } refused[] = {
        {"machine 127.0.0.1 login повар password неверный\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner, "сайт не принял логин"},
        {"", QFileDevice::ReadOwner | QFileDevice::WriteOwner, "сайт не принял логин"},
        {"machine 127.0.0.1 login повар password \"секрет 7\"\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther,
         "доступен другим пользователям: сделайте chmod 600"},
    };
    for (const auto& r : refused) {
        QFile::remove(site + "/2024-01-15-sm.xlsx");
        const docs::Published q = docs::Publish_File(file, url, netrc(QString::fromUtf8(r.netrc), r.mode));
        EXPECT_FALSE(q.done) << r.said;
        EXPECT_TRUE(q.why.contains(QString::fromUtf8(r.said))) << q.why.toStdString();
        EXPECT_FALSE(QFile::exists(site + "/2024-01-15-sm.xlsx")) << r.said;
    }
    // A site that keeps a byte less: sent, yet not there.
    const QString lossy = "http://127.0.0.1:" + QString::number(dav(dir.filePath("lossy"), true)) + "/";
    const docs::Published q = docs::Publish_File(file, lossy, netrc("machine 127.0.0.1 login повар password \"секрет 7\"\n"));
    EXPECT_FALSE(q.done);
    EXPECT_EQ(q.why, "на сайте не тот файл: отправлено " + QString::number(bytes.size()) + " байт, прочитано " + QString::number(bytes.size() - 1));
    // A password that would cross the network in the clear, or sit in the settings, is refused before anything is sent.
    for (const auto& [target, said] : {std::pair{"http://school.example/food/", "по http:// логин и пароль идут открыто: нужен адрес https://"},
                                       std::pair{"https://повар:секрет@school.example/food/", "пароль в адресе не хранится"},
                                       std::pair{"ftp://school.example/food/", "адрес должен начинаться с https://, sftp:// или быть папкой"}}) {
        const docs::Published r = docs::Publish_File(file, QString::fromUtf8(target), netrc(""));
        EXPECT_FALSE(r.done) << target;
        EXPECT_TRUE(r.why.startsWith(QString::fromUtf8(said))) << r.why.toStdString();
    }
}

TEST_F(PublishTest, OverSftpWithTheUsersKeyToAHostItKnows)
{
    QProcess start;
    start.start("sh", {QStringLiteral(TESTS_DIR "/support/sftp_server.sh"), "start", dir.path()});
    ASSERT_TRUE(start.waitForFinished(60000));
    ASSERT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    const QString port = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", dir.filePath("home").toUtf8());
    const QString user = QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? QByteArray("root") : qgetenv("USER"));
    const QString url = "sftp://" + user + "@127.0.0.1:" + port + dir.filePath("files") + "/";
    const docs::Published p = docs::Publish_File(file, url, dir.filePath("home/.netrc"));
    EXPECT_TRUE(p.done) << p.why.toStdString();
    EXPECT_EQ(read(dir.filePath("files/2024-01-15-sm.xlsx")), bytes);
    // A host the user does not know is never sent the file.
    QFile::remove(dir.filePath("home/.ssh/known_hosts"));
    QFile::remove(dir.filePath("files/2024-01-15-sm.xlsx"));
    const docs::Published q = docs::Publish_File(file, url, dir.filePath("home/.netrc"));
    EXPECT_FALSE(q.done);
    EXPECT_TRUE(q.why.startsWith("ошибка SSH")) << q.why.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("files/2024-01-15-sm.xlsx")));
    qputenv("HOME", home);
    QProcess::execute("sh", {QStringLiteral(TESTS_DIR "/support/sftp_server.sh"), "stop", dir.path()});
}
