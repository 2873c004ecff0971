/*
 * Sends one mail over SMTP through the run-time-loaded libcurl. SendMail checks that mail is
 * configured and every attachment is readable, then loads the library and hands over to Post. Post
 * configures an easy handle (URL, time-outs, TLS, log-in, envelope), builds the headers and MIME
 * body, performs the transfer and turns any curl failure into operator text. CurlHandles owns
 * every curl object of one send and frees them when Post returns. DebugMailer forwards file-access
 * failures to a fixed recipient.
 */
#include "notify/MailSender.h"

#include <ctime>
#include <curl/curl.h>
#include <memory>
#include <mutex>

#include "notify/CurlLibrary.h"
#include "notify/MailText.h"
#include "platform/File.h"
#include "platform/HostPath.h"

namespace pv {

namespace {

std::string SmtpUrl(const std::string& server) {
    const bool hasPort = server.find(':') != std::string::npos;
    return "smtp://" + server + (hasPort ? "" : ":25");
}

// "host:587" gives "host"; without a colon find returns npos and the whole text is kept.
std::string ServerName(const std::string& server) { return server.substr(0, server.find(':')); }

// An attachment that cannot be read stops the mail before anything is sent.
Status CheckAttachments(const platform::HostFiles& files, const std::vector<std::string>& paths,
                        std::vector<std::string>& hostPaths) {
    // Maps each path to a host path and opens it for reading; host paths are collected in request
    // order for BuildMessage.
    for (const std::string& path : paths) {
        std::string host;
        platform::File file;
        if (!files.ToHostPath(path, host).ok() || !file.OpenHost(host, platform::File::modeRead).ok())
            return Status::IoError("Postie can't add email attachment. Error: can't read " + path);
        hostPaths.push_back(host);
    }
    return Status::OK();
}

std::string DateHeader() {
    char text[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // %z gives the numeric offset from UTC, such as "+0100".
    std::strftime(text, sizeof text, "Date: %a, %d %b %Y %H:%M:%S %z", &local);
    return text;
}

// Plain 7-bit text in lines SMTP takes as they are; anything else goes
// quoted-printable.
bool SevenBitLines(const std::string& body) {
    // 998 is SMTP's line limit without CRLF. The body already has CRLF ends and '\r' counts here,
    // so a line of 998 characters reaches 999 and goes quoted-printable.
    constexpr size_t kMaxLine = 998;
    size_t line = 0;
    for (unsigned char c : body) {
        if (c >= 0x80) return false;
        line = c == '\n' ? 0 : line + 1;
        if (line > kMaxLine) return false;
    }
    return true;
}

// easy_init runs as the member is built, so it needs LoadCurl to have succeeded. The destructor
// frees the MIME tree before the easy handle that created it.
struct CurlHandles {
    CURL* curl = Curl().easy_init();
    curl_slist* recipients = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    ~CurlHandles() {
        if (mime) Curl().mime_free(mime);
        Curl().slist_free_all(recipients);
        Curl().slist_free_all(headers);
        if (curl) Curl().easy_cleanup(curl);
    }
};

void BuildMessage(CurlHandles& h, const MailRequest& request, const std::string& sender,
                  const std::vector<std::string>& attachments) {
    // Builds the header list in the order Date, From, To, Subject; each append returns the new
    // list head.
    h.headers = Curl().slist_append(h.headers, DateHeader().c_str());
    h.headers = Curl().slist_append(h.headers, ("From: " + OneLine(sender)).c_str());
    h.headers = Curl().slist_append(h.headers, ("To: " + OneLine(request.to)).c_str());
    h.headers = Curl().slist_append(h.headers, ("Subject: " + MailSubjectHeader(request.subject)).c_str());
    Curl().easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers);
    h.mime = Curl().mime_init(h.curl);
    curl_mimepart* text = Curl().mime_addpart(h.mime);
    // Converts the message to UTF-8 with CRLF line ends before the 7-bit test, so the test sees
    // exactly what is sent.
    const std::string body = CrLfLines(MailUtf8(request.message));
    Curl().mime_data(text, body.c_str(), body.size());
    Curl().mime_type(text, "text/plain; charset=UTF-8");
    if (!SevenBitLines(body)) Curl().mime_encoder(text, "quoted-printable");
    for (const std::string& path : attachments) {
        curl_mimepart* part = Curl().mime_addpart(h.mime);
        Curl().mime_filedata(part, path.c_str());  // streamed from the file
        Curl().mime_encoder(part, "base64");
        // "/out/a.txt" gives "a.txt"; without a slash rfind gives npos, npos + 1 wraps to 0, and
        // the whole path is the name.
        const std::string name = path.substr(path.rfind('/') + 1);
        const std::string disposition = "Content-Disposition: " + AttachmentDisposition(name);
        // The final 1 hands the header list to the part, which frees it with the MIME tree.
        Curl().mime_headers(part, Curl().slist_append(nullptr, disposition.c_str()), 1);
    }
    Curl().easy_setopt(h.curl, CURLOPT_MIMEPOST, h.mime);
}

void SetTls(CURL* curl, MailTls tls) {
    // Both verify and noVerify use TRY: TLS when the server offers STARTTLS, plain text when it
    // does not.
    Curl().easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(tls == MailTls::off ? CURLUSESSL_NONE : CURLUSESSL_TRY));
    // Only noVerify switches the checks off; verify keeps libcurl's default checking.
    if (tls == MailTls::noVerify) {
        Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
}

// Failures where the certificate was refused, answered with advice about trusted authorities or
// NoVerify.
bool CertificateRefused(CURLcode result) {
    return result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE ||
           result == CURLE_SSL_ISSUER_ERROR || result == CURLE_SSL_INVALIDCERTSTATUS ||
           result == CURLE_SSL_PINNEDPUBKEYNOTMATCH || result == CURLE_SSL_CRL_BADFILE;
}

// Failures of the TLS handshake or its set-up, answered with advice to turn TLS off.
bool TlsFailed(CURLcode result) {
    return result == CURLE_SSL_CONNECT_ERROR || result == CURLE_SSL_CIPHER || result == CURLE_SSL_CERTPROBLEM ||
           result == CURLE_SSL_ENGINE_NOTFOUND || result == CURLE_SSL_ENGINE_SETFAILED ||
           result == CURLE_SSL_ENGINE_INITFAILED || result == CURLE_USE_SSL_FAILED || result == CURLE_SSL_CLIENTCERT;
}

// TlsSetting("Off") gives "\"SMTP TLS=Off\"".
std::string TlsSetting(const char* value) { return std::string("\"") + kMailTlsKey + "=" + value + "\""; }

std::string InMailSection() { return std::string(" in section [") + kMailSection + "]"; }

// curl's words for the failure, with its details when it has any.
std::string CurlText(CURLcode result, const char* detail) {
    std::string text = Curl().easy_strerror(result);
    // detail is the error buffer; trailing line ends are stripped, and it is dropped when empty or
    // equal to curl's own words.
    std::string more = detail;
    while (!more.empty() && (more.back() == '\n' || more.back() == '\r')) more.pop_back();
    if (!more.empty() && more != text) text += ": " + more;
    return text;
}

// What a failed transfer means to the operator.  Everything before the mail
// transaction (the connection, the greeting, TLS) is a failure to connect.
std::string FailureText(CURL* curl, CURLcode result, const char* detail, const MailSettings& settings) {
    long reply = 0;
    double connected = 0;
    curl_off_t transaction = 0;
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    Curl().easy_getinfo(curl, CURLINFO_CONNECT_TIME, &connected);
    Curl().easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &transaction);
    const std::string server = ServerName(settings.server);
    const std::string why = CurlText(result, detail);
    const std::string connect = "Postie can't connect to SMTP server: " + server + ". Error: ";
    const std::string login = "Postie can't Login to SMTP server: " + server + ". Error: ";
    // The checks run in order: log-in refusals first, then certificate and TLS failures, then a
    // silent server. Only after those does the transfer stage decide between connect and post
    // failures.
    if (result == CURLE_LOGIN_DENIED) return login + why;
    if (reply == 530 && settings.user.empty())
        return login + why + ". The server wants a log-in: set \"User ID\" and \"Password\"" + InMailSection() + ".";
    if (reply == 530) return login + why;
    if (CertificateRefused(result))
        return connect + why + ". The server's certificate could not be verified: add its authority to this "
               "host's trusted certificates, or set " + TlsSetting("NoVerify") + InMailSection() +
               " to send without checking it (" + TlsSetting("Off") + " sends without TLS).";
    if (TlsFailed(result))
        return connect + why + ". TLS with the server failed: " + TlsSetting("Off") + InMailSection() +
               " sends without TLS.";
    // Reply 0 with a positive connect time means TCP connected but no greeting came before the
    // connect time-out.
    if (result == CURLE_OPERATION_TIMEDOUT && reply == 0 && connected > 0)
        return connect + "the server took the connection but sent no greeting within " +
               std::to_string(settings.connectTimeout.count()) + " seconds (" + why + ")";
    // A pre-transfer time of zero means sending never began, so the failure is reported as a
    // failure to connect.
    if (transaction <= 0) return connect + why;
    return "Postie can't Post email message. Error: " + why;
}

}  // namespace

std::string UnsentMailText(const MailRequest& request, const Status& why) {
    // Leaves From empty whatever sender was used.
    return "Error: " + why.message() + "\r\n\r\nTo: " + request.to + "\r\nFrom: \r\nSubject: " + request.subject +
           "\r\n" + request.message;
}

MailSender::MailSender(MailSettings settings)
    : m_settings(std::move(settings)), m_available(!m_settings.server.empty() && !m_settings.sender.empty()) {}

Status MailSender::SendMail(const MailRequest& request) const {
    // Checks attachments before the library is loaded, so a bad path fails without loading curl.
    if (!m_available) return Status::IoError("Can't send email via Postie because Postie is not installed.");
    std::vector<std::string> attachments;
    if (Status readable = CheckAttachments(m_settings.files, request.attachments, attachments); !readable.ok())
        return readable;
    if (Status loaded = LoadCurl(); !loaded.ok()) {
        return Status::IoError("Postie can't connect to SMTP server: " + ServerName(m_settings.server) +
                               ". Error: the mail library could not start (" + loaded.message() + ")");
    }
    return Post(request, attachments);
}

Status MailSender::Post(const MailRequest& request, const std::vector<std::string>& attachments) const {
    CurlHandles h;
    if (!h.curl) {
        return Status::IoError("Postie can't connect to SMTP server: " + ServerName(m_settings.server) +
                               ". Error: the mail library could not start");
    }
    // Starts empty so CurlText gets an empty string when curl writes nothing; the buffer must
    // outlive easy_perform.
    char detail[CURL_ERROR_SIZE] = "";
    // The request's sender, when given, replaces the configured one in both the envelope and the
    // From header.
    const std::string sender = request.sender.empty() ? m_settings.sender : request.sender;
    Curl().easy_setopt(h.curl, CURLOPT_ERRORBUFFER, detail);
    Curl().easy_setopt(h.curl, CURLOPT_URL, SmtpUrl(m_settings.server).c_str());
    // Keeps libcurl from using signals for its time-outs, which matters in a multi-threaded
    // service.
    Curl().easy_setopt(h.curl, CURLOPT_NOSIGNAL, 1L);
    // Covers the server's greeting and the log-in too: a server that takes
    // the connection and says nothing costs this long, not the whole limit.
    Curl().easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_settings.connectTimeout.count()));
    // Bounds the whole send, attachments included.
    Curl().easy_setopt(h.curl, CURLOPT_TIMEOUT, static_cast<long>(m_settings.totalTimeout.count()));
    SetTls(h.curl, m_settings.tls);
    if (!m_settings.user.empty()) {
        Curl().easy_setopt(h.curl, CURLOPT_USERNAME, m_settings.user.c_str());
        Curl().easy_setopt(h.curl, CURLOPT_PASSWORD, m_settings.password.c_str());
    }
    // Envelope addresses go in angle brackets and are passed through OneLine first.
    Curl().easy_setopt(h.curl, CURLOPT_MAIL_FROM, ("<" + OneLine(sender) + ">").c_str());
    h.recipients = Curl().slist_append(h.recipients, ("<" + OneLine(request.to) + ">").c_str());
    Curl().easy_setopt(h.curl, CURLOPT_MAIL_RCPT, h.recipients);
    BuildMessage(h, request, sender, attachments);

    const CURLcode result = Curl().easy_perform(h.curl);
    if (result == CURLE_OK) return Status::OK();
    return Status::IoError(FailureText(h.curl, result, detail, m_settings));
}

Status DebugMailer::SendFileError(const std::string& subject, const std::string& message,
                                  const std::vector<std::string>& attachments) {
    // The empty sender selects the configured sender.
    return m_sender.SendMail({m_recipient, subject, message, attachments, ""});
}

}  // namespace pv
