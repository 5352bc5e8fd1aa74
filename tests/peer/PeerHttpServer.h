#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace vupeer {

// A small HTTP/1.1 server on loopback for download tests. Every response is scripted per
// path: status, body, whether a Content-Length is sent (and which), and the pace at which
// the body goes out. Every response ends by closing the connection ("Connection: close"),
// which is also what delimits a body sent without a Content-Length. Requests are recorded
// in arrival order. Paths are matched percent-decoded, so "/a%20b.pkg" and "/a b.pkg" are
// one route; a path without a route is answered 404.
class PeerHttpServer : public QObject
{
    Q_OBJECT
public:
    // Waiting for release() instead of a time, in Step::delayMs.
    static constexpr int Hold = -1;

    // After delayMs milliseconds (or, with Hold, after release()), write the next `bytes`
    // bytes of the body (a negative count: all that remain).
    struct Step
    {
        int delayMs = 0;
        qint64 bytes = -1;
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        bool sendContentLength = true;
        // The Content-Length announced; -1 announces the body's own size. A larger value
        // makes a body cut off: the connection closes once the whole body is written.
        qint64 announcedLength = -1;
        QList<QPair<QByteArray, QByteArray>> headers;
        // The headers always go out at once; the body follows these steps, and what is
        // left when they are done is written in one go.
        QList<Step> pacing;

        static Response ok(const QByteArray& body);
        static Response withoutLength(const QByteArray& body);
        static Response notFound();
        static Response cutOff(const QByteArray& sentPart, qint64 announcedLength);
        // The body in pieces of chunkSize bytes, one every intervalMs milliseconds.
        static Response paced(const QByteArray& body, qint64 chunkSize, int intervalMs);
    };

    struct Request
    {
        QByteArray method;
        // The request target exactly as received (still percent-encoded).
        QByteArray target;
        QByteArray version;
        QList<QPair<QByteArray, QByteArray>> headers;

        // The first header of that name (case-insensitive), or a null array.
        QByteArray header(const QByteArray& name) const;
        // The target's path, percent-decoded and without a query.
        QString decodedPath() const;
    };

    explicit PeerHttpServer(QObject* parent = nullptr);
    ~PeerHttpServer() override;

    // Listens on 127.0.0.1 on a port of the system's choice.
    bool listen();
    quint16 port() const;
    // The address of a path on this server; encodedPath is used as it stands, so it may
    // carry percent-encoding ("/updates/Vu%20Setup.pkg") or end in "/".
    QUrl url(const QByteArray& encodedPath) const;

    // The pages the internal web browser is tried on: "/page" (titled "Peer Web Page"),
    // "/newtab" (opens "/page" through a link with a new-tab target), "/dialog" (opens
    // "/page" in a dialog-style window), "/close" (asks to close its own window), "/attachment"
    // (a text file "grades.txt" sent as an attachment) and "/report.pdf" (a 3-page PDF).
    void serveWebPages();
    // A page that opens pages without end, as a hostile server's might, each of them
    // downloading a report (a PDF of reportBytes bytes): "/opener" opens "/relay" and then
    // goes to its own report, "/report0.pdf" (after which the client closes it); "/relay",
    // once its opener has closed, opens "/child?<n>" every intervalMs, n = 1, 2, ...; child n
    // goes to "/report<n>.pdf" (up to MaxOpenedReports).
    void serveOpeningPages(int intervalMs, qint64 reportBytes);
    static constexpr int MaxOpenedReports = 40;

    void setResponse(const QString& decodedPath, const Response& response);
    // The response scripted for a path (404 when there is none).
    Response routeFor(const QString& decodedPath) const { return m_routes.value(decodedPath, Response::notFound()); }
    void setResponse(const QByteArray& encodedPath, const Response& response);

    QList<Request> requests() const { return m_requests; }
    // Connections open now (a response still being written or held).
    int openConnections() const { return m_connections.size(); }

    // Lets every response waiting at a Hold step go on.
    void release();
    // Ends every open response now, after what it has written so far: the connection
    // closes in order, so a client waiting for the rest of a body sees it cut short. (A
    // reset instead would make the client send its request again on a new connection.)
    void closeAll();

signals:
    void requestReceived(const vupeer::PeerHttpServer::Request& request);
    // A response has stopped at a Hold step after writing this many body bytes.
    void holding(const QString& decodedPath, qint64 bodyBytesWritten);
    // The whole response (as scripted, so possibly cut off) is written and the
    // connection is closing.
    void responseWritten(const QString& decodedPath);

private:
    struct Connection
    {
        QTcpSocket* socket = nullptr;
        QByteArray buffer;
        bool answering = false;
        QString path;
        Response response;
        qint64 written = 0;
        int step = 0;
        bool held = false;
        bool closing = false;
    };

    void acceptConnections();
    void readRequest(QTcpSocket* socket);
    void answer(Connection& connection);
    void runSteps(QTcpSocket* socket);
    void writeBody(Connection& connection, qint64 bytes);
    void finish(Connection& connection);
    void refuse(QTcpSocket* socket, int status);
    void dropConnection(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QHash<QTcpSocket*, Connection> m_connections;
    QList<Request> m_requests;
};

} // namespace vupeer

Q_DECLARE_METATYPE(vupeer::PeerHttpServer::Request)
