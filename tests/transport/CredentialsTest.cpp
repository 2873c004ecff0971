/*
 * Checks how TakeCredentials splits a path of the form PATH|ID|PASSWORD| into a plain path, a user
 * and a password, and that the display helpers drop the credential part. Each table row gives a
 * path with its expected result.
 */
#include <gtest/gtest.h>

#include "transport/Credentials.h"

namespace pv {
namespace {

TEST(Credentials, CredentialPartIsTakenOutOfThePath) {
    const struct {
        const char* path;
        bool ok;
        const char* rest;
        const char* user;
        const char* password;
    } cases[] = {
        {"ftp://host/in/", true, "ftp://host/in/", "", ""},
        {"ftp://host/in|ed|pw|/file.txt", true, "ftp://host/in/file.txt", "ed", "pw"},
        {"ftp://host/in/|ed|pw|/file.txt", true, "ftp://host/in/file.txt", "ed", "pw"},
        {"ftp://host/in/|ed|pw|file.txt", true, "ftp://host/in/file.txt", "ed", "pw"},
        {"C:\\in\\|ed|pw|", true, "C:/in/", "ed", "pw"},
        {"ftp://host/in|ed|pw", false, "", "", ""},
        {"ftp://host/in|ed", false, "", "", ""},
    };
    // On failure the path must come back exactly as passed in. On success the "|ID|PASSWORD|" part
    // is removed, and the "C:\\in\\" row shows backslashes turned into "/".
    for (const auto& c : cases) {
        std::string path = c.path, user, password;
        const Status taken = TakeCredentials(path, user, password);
        EXPECT_EQ(taken.ok(), c.ok) << c.path;
        if (!c.ok) {
            EXPECT_EQ(taken.code(), Status::Code::invalidArgument) << c.path;
            // Both malformed rows expect one message. It quotes the path only up to the first "|",
            // so neither the user nor any part of the password appears in it.
            EXPECT_EQ(taken.message(), "Improperly formatted path: ftp://host/in Should be PATH|ID|PASSWORD|.")
                << c.path;
            EXPECT_EQ(path, c.path) << c.path;
            continue;
        }
        // A single "/" joins folder and file name whether the source put it before the
        // credentials, after them, or nowhere.
        EXPECT_EQ(path, c.rest) << c.path;
        EXPECT_EQ(user, c.user) << c.path;
        EXPECT_EQ(password, c.password) << c.path;
    }
}

TEST(Credentials, DisplayCopyNeverShowsAPassword) {
    EXPECT_EQ(WithoutCredentials("ftp://h/in|ed|secret|/"), "ftp://h/in/");
    EXPECT_EQ(WithoutCredentials("ftp://h/in|ed|secret"), "ftp://h/in");
    // Only two "|": where the password ends cannot be told, so nothing after
    // the first "|" is shown; a file is shown in its folder by name.
    EXPECT_EQ(WithoutCredentials("ftp://h:2121/in|ed|se/cret"), "ftp://h:2121/in");
    EXPECT_EQ(FileForDisplay("ftp://h:2121/in|ed|se/cret/", "a.txt"), "ftp://h:2121/in/a.txt");
    EXPECT_EQ(FileForDisplay("ftp://h/in/|ed|secret|", "a.txt"), "ftp://h/in/a.txt");
    EXPECT_EQ(FileForDisplay("C:\\News\\In\\", "a.txt"), "C:\\News\\In\\a.txt");
    EXPECT_EQ(FolderForDisplay("ftp://h:2121/in|ed|secret/"), "ftp://h:2121/in");
    EXPECT_EQ(FolderForDisplay("ftp://h:2121/in|ed|secret"), "ftp://h:2121/in");
    EXPECT_EQ(FolderForDisplay("ftp://h/in|ed|secret|/"), "ftp://h/in");
}

}  // namespace
}  // namespace pv
