#pragma once
// The school's daily file taken to where the site reads it: a folder (a mounted share), or a
// site over WebDAV (https://…) or SFTP (sftp://…), as the preferences say ("Documents",
// "SchoolPublish"). No password is kept in the settings: the site's login comes from a
// .netrc-style file the user owns and no one else can read ("SchoolNetrc", ~/.netrc unless
// set); SFTP also takes the user's SSH keys and checks the host against ~/.ssh/known_hosts.
// What reached the site is read back and compared before it is said to be there.

#include <QString>

namespace docs {

// The place from the preferences; empty: the file is not published.
QString Publish_Target();
QString Publish_Netrc();

struct Published {
    bool done = false;
    QString where; // the file's address on the site
    qint64 bytes = 0;
    QString why;   // why not, in Russian
};
// Puts file into target (a folder, file://, https://, sftp://; http:// only to this machine,
// which a password never crosses in the clear), under the file's own name, replacing one
// there, then reads it back: done only when the bytes read are the bytes sent.
Published Publish_File(const QString& file, const QString& target, const QString& netrc = Publish_Netrc());

} // namespace docs
