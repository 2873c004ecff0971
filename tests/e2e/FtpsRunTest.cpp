// FTP over TLS ("ftps://" locations): files go both ways through servers that
// require TLS on both connections, and neither the password nor a file's
// bytes cross the wire in the clear; a certificate the settings do not
// accept, a server without TLS and a scheme the service does not speak all
// stop before anything is sent.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "support/ChildProcess.h"
#include "support/FtpServers.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The same seed always gives the same bytes. Each generator output is cut down to a char.
std::string Bytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// The certificate every server of this program serves: self-signed, for 127.0.0.1.
const std::string& Certificate() {
    // Function-local statics make one certificate, on first call, shared by every TLS server in
    // the process. The folder is built before the path that uses it and destroyed after it.
    static test::TempDir folder;
    static const std::string path = test::MakeTestCertificate(folder.Path());
    return path;
}

struct TlsPyFtpServer : test::PyFtpServer {
    // The designated initializer sets only tlsCertificate; every other option keeps its default.
    TlsPyFtpServer() : test::PyFtpServer(Options{.tlsCertificate = Certificate()}) {}
};

struct TlsVsftpdServer : test::VsftpdServer {
    TlsVsftpdServer() : test::VsftpdServer(Certificate()) {}
};

// tcpdump on the loopback interface for the control port and the passive
// ports of the test servers, from construction to Bytes().
class LoopbackCapture {
public:
    // m_folder is declared before m_tcpdump, so it exists when m_tcpdump's initializer uses it. -U
    // writes each packet as it arrives, and -s 0 keeps whole packets, so the payload can be
    // searched.
    explicit LoopbackCapture(int controlPort)
        : m_tcpdump({"/usr/bin/tcpdump", "-i", "lo", "-U", "-s", "0", "-w", m_folder / "run.pcap", "tcp port " +
                     std::to_string(controlPort) + " or tcp portrange 20000-32000"},
                    m_folder / "tcpdump.txt") {
        // Waiting for "listening on" ensures capture is active before the run starts; a false
        // result fails the test through Listening.
        m_listening = test::WaitForText(m_folder / "tcpdump.txt", "listening on", 10s);
    }
    bool Listening() const { return m_listening; }
    std::string Bytes() {
        // SIGINT makes tcpdump stop and finish the file before it is read; call this once, at the
        // end.
        m_tcpdump.Signal(SIGINT);
        m_tcpdump.Wait(10s);
        return test::ReadWholeFile(m_folder / "run.pcap");
    }

private:
    test::TempDir m_folder;
    test::ChildProcess m_tcpdump;
    bool m_listening = false;
};

class FtpsRun : public ::testing::Test {
protected:
    // Returns the folder with a trailing slash, the form the In and Out values take.
    std::string Folder(const std::string& name) {
        fs::create_directories(work.Path() / name);
        return work.Folder() + name + "/";
    }
    void Settings(const std::string& extra) {
        fs::create_directories(work.Path() / "Pressvane");
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[FTP]\r\nSeconds Delay Between FTP Commands=0\r\n"
                             "Delay After Logon In Seconds=0\r\n" + extra);
    }
    void Input(const std::string& folder, const std::string& name, const std::string& bytes) {
        test::WriteWholeFile(folder + name, bytes);
        fs::last_write_time(folder + name, fs::file_time_type::clock::now() - 1min);
    }
    int Run() {
        test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"},
                                 scratch / "out.txt", {"TEMP=" + temp.Path().string()});
        // Runs the service once with output in scratch/out.txt and returns its exit result, which
        // tests expect to be 0.
        return child.Wait(120s);
    }
    // Route(0, "/in/", out) gives
    // "In0=/in/\r\nOut0=out\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\nLockOutputFolders0=Yes\r\n".
    static std::string Route(int n, const std::string& in, const std::string& out) {
        const std::string k = std::to_string(n);
        return "In" + k + "=" + in + "\r\nOut" + k + "=" + out + "\r\nProcessDatFiles" + k + "=No\r\nScanTwice" + k +
               "=No\r\nLockOutputFolders" + k + "=Yes\r\n";
    }
    static std::string Ftps(int port, const std::string& path, const std::string& user, const std::string& password) {
        return "ftps://127.0.0.1:" + std::to_string(port) + path + "|" + user + "|" + password + "|";
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }
    std::string IniText() const { return test::ReadWholeFile(work / "Pressvane/Pressvane.ini"); }

    test::TempDir work, scratch, temp;
};

template <class Server>
class FtpsRelayRun : public FtpsRun {
protected:
    // Each typed test gets its own server, started with the fixture.
    Server server;
};

using TlsServers = ::testing::Types<TlsPyFtpServer, TlsVsftpdServer>;
TYPED_TEST_SUITE(FtpsRelayRun, TlsServers);

TYPED_TEST(FtpsRelayRun, RelaysBothWaysWithNothingInTheClear) {
    auto& server = this->server;
    fs::create_directories(server.Root() / "drop");
    fs::create_directories(server.Root() / "outgoing");
    const std::string up = Bytes(200000, 3401), down = Bytes(300000, 3402);  // seeds no other test uses
    test::WriteWholeFile((server.Root() / "outgoing/from server.wav").string(), down);
    fs::last_write_time(server.Root() / "outgoing/from server.wav", fs::file_time_type::clock::now() - 10min);
    // Only the vsftpd server gets this call, after its files are written.
    if constexpr (std::is_same_v<TypeParam, TlsVsftpdServer>) server.HandRootToUser();
    const std::string in = this->Folder("in"), back = this->Folder("back"), traces = this->Folder("trace");
    this->Settings("FTP TLS=noverify\r\n[Pressvane]\r\nTraceLogFilename=" + traces +
                   "run.log\r\nTraceLogFtpClient=Yes\r\n[MoveFiles]\r\n" +
                   this->Route(0, in, this->Ftps(server.Port(), "/drop/", server.User(), server.Password())) +
                   this->Route(1, this->Ftps(server.Port(), "/outgoing/", server.User(), server.Password()), back));
    this->Input(in, "to server.bin", up);

    // Capture starts after the settings are written and before the run.
    LoopbackCapture capture(server.Port());
    ASSERT_TRUE(capture.Listening());
    ASSERT_EQ(this->Run(), 0) << this->Output();
    const std::string wire = capture.Bytes();

    EXPECT_TRUE(test::ReadWholeFile((server.Root() / "drop/to server.bin").string()) == up) << this->Output();
    EXPECT_TRUE(test::ReadWholeFile(back + "from server.wav") == down) << this->Output();
    // The downloaded file is gone from the server, so it was moved rather than copied.
    EXPECT_FALSE(fs::exists(server.Root() / "outgoing/from server.wav"));
    // The setting was written as "noverify" and reads back as "NoVerify", so the service rewrites
    // it in its own spelling.
    EXPECT_NE(this->IniText().find("FTP TLS=NoVerify"), std::string::npos);

    // The capture saw the session (its one command in the clear), and none
    // of what TLS hides.
    EXPECT_NE(wire.find("AUTH TLS"), std::string::npos) << "nothing captured";
    EXPECT_EQ(wire.find(server.Password()), std::string::npos);
    EXPECT_EQ(wire.find("USER " + server.User()), std::string::npos);
    // Windows start at 0, 25000, and so on up to 175000, giving eight 32-byte samples. For down,
    // which is 300000 bytes, only the first 200000 are sampled.
    for (size_t at = 0; at + 32 <= 200000; at += 25000) {
        EXPECT_EQ(wire.find(up.substr(at, 32)), std::string::npos) << "upload bytes at " << at;
        EXPECT_EQ(wire.find(down.substr(at, 32)), std::string::npos) << "download bytes at " << at;
    }

    std::string trace;
    for (const auto& entry : fs::directory_iterator(traces)) trace += test::ReadWholeFile(entry.path().string());
    // The four transitions chain connecting, securing, loggingOn, protectingData and loggedOn.
    // Each is searched on its own, so their order in the trace is not checked.
    for (const char* change : {"connecting to securing", "securing to loggingOn", "loggingOn to protectingData",
                               "protectingData to loggedOn"})
        EXPECT_NE(trace.find(std::string(" CFtpClient::SetState - state change from ") + change), std::string::npos)
            << change << "\n" << trace;
    EXPECT_NE(trace.find("CFtpClient::SecureControlChannel: TLS is up: TLSv1."), std::string::npos) << trace;
}

// The service's own settings (Verify, the default) refuse the test's
// self-signed certificate; a server without TLS on an ftps:// location and a
// location written with another scheme get nothing either.
TEST_F(FtpsRun, RefusedCertificatePlainServerAndUnknownSchemeSendNothing) {
    TlsPyFtpServer tlsServer;
    fs::create_directories(tlsServer.Root() / "drop");
    using Step = test::ScriptedFtpServer::Step;
    // A server without TLS, for every logon the service tries.
    std::vector<Step> refusals;
    // Every logon but the first needs a fresh Accept. Each one answers AUTH with 500 and then
    // waits for the client to close.
    for (int logon = 0; logon < 6; ++logon) {
        if (logon > 0) refusals.push_back(Step::Accept());
        refusals.push_back(Step::Send("220 Ready\r\n"));
        refusals.push_back(Step::Expect("AUTH", "500 Command \"AUTH\" not understood.\r\n"));
        refusals.push_back(Step::ExpectClose());
    }
    test::ScriptedFtpServer plainServer(refusals);
    const std::string in0 = Folder("in0"), in1 = Folder("in1"), in2 = Folder("in2"), in3 = Folder("in3");
    Settings("[MoveFiles]\r\n" + Route(0, in0, Ftps(tlsServer.Port(), "/drop/", "editor", "s3cret")) +
             Route(1, in1, Ftps(plainServer.Port(), "/drop/", "editor", "pl41n-s3cret")) +
             Route(2, in2, "sftp://127.0.0.1/drop/|editor|s3cret|") + Route(3, in3, "http://127.0.0.1/drop/"));
    for (const std::string& in : {in0, in1, in2, in3}) Input(in, "a.txt", "a");
    ASSERT_EQ(Run(), 0) << Output();
    const std::string output = Output();

    // The default Verify setting refuses the self-signed certificate, and the message points to
    // the NoVerify setting.
    EXPECT_NE(output.find("the server's certificate was refused: self-signed certificate"), std::string::npos)
        << output;
    EXPECT_NE(output.find("\"FTP TLS=NoVerify\" in section [FTP]"), std::string::npos) << output;
    // No USER in the TLS server's log shows no credentials were sent to it.
    EXPECT_EQ(tlsServer.Log().find("USER"), std::string::npos) << tlsServer.Log();
    EXPECT_TRUE(fs::is_empty(tlsServer.Root() / "drop"));
    EXPECT_NE(IniText().find("FTP TLS=Verify"), std::string::npos);

    EXPECT_NE(output.find("the server refused TLS (\"AUTH TLS\" answered \"500 Command \"AUTH\" not understood.\")"),
              std::string::npos)
        << output;
    // At least one command arrived, and every one was AUTH TLS, so USER and PASS never reached the
    // plain server.
    EXPECT_FALSE(plainServer.ReceivedCommands().empty());
    for (const std::string& command : plainServer.ReceivedCommands()) EXPECT_EQ(command, "AUTH TLS");

    for (const char* scheme : {"sftp", "http"}) {
        EXPECT_NE(output.find(std::string("the scheme \"") + scheme + "://\" of " + scheme +
                              "://127.0.0.1/drop/ is not one the service speaks"),
                  std::string::npos)
            << output;
        // No folder named after the scheme may appear under scratch or work.
        EXPECT_FALSE(fs::exists(scratch.Path() / (std::string(scheme) + ":"))) << "written as a local folder";
        EXPECT_FALSE(fs::exists(work.Path() / (std::string(scheme) + ":"))) << "written as a local folder";
    }
    // Every input file stays in place, since none of the four routes delivered.
    for (const std::string& in : {in0, in1, in2, in3}) EXPECT_TRUE(fs::exists(in + "a.txt")) << in;
    // "pl41n-s3cret" contains "s3cret", so this one search covers both passwords.
    EXPECT_EQ(output.find("s3cret"), std::string::npos) << output;
}

}  // namespace
}  // namespace pv
