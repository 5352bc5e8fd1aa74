/*
 * Serves scripted HTTP responses on the loopback address, one request per connection.
 * acceptConnections() enters each socket in m_connections, readRequest() collects and parses the
 * head, announces the request and then looks up its route, and answer() writes the headers.
 * runSteps() sends the body at the scripted pace, finish() sends what is left and closes, and
 * dropConnection() removes the entry. Signal handlers may close connections in the middle of this,
 * so entries are looked up again by socket, not kept across a signal.
 */
#include "peer/PeerHttpServer.h"
#include "peer/PeerDocuments.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace vupeer {

namespace {

    // Requests of the download client are a few hundred bytes; anything this long without
    // the end of its headers is not a request this server will parse.
    constexpr int MaxRequestHead = 64 * 1024;

    QByteArray reasonPhrase(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            // Another code still gives a well-formed status line, such as "HTTP/1.1 418 Status".
            return "Status";
        }
    }

    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?x=1" gives "/a?b". Routes set by encoded path and incoming requests both pass
    // through here and so compare equal.
    QString decodePath(const QByteArray& encodedPath)
    {
        QByteArray path = encodedPath;
        const int query = path.indexOf('?');
        if (query >= 0)
            path.truncate(query);
        return QString::fromUtf8(QByteArray::fromPercentEncoding(path));
    }

    // The parts are inserted as they are, so callers pass finished markup. The script stands in
    // the head and runs before the body exists, which is why scripts that touch the page wait for
    // window.onload.
    PeerHttpServer::Response html(const QByteArray& title, const QByteArray& script, const QByteArray& body)
    {
        PeerHttpServer::Response r = PeerHttpServer::Response::ok(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title>"
            + (script.isEmpty() ? QByteArray() : "<script>" + script + "</script>")
            + "</head><body style=\"font-family: sans-serif\">" + body + "</body></html>\n");
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        return r;
    }

} // namespace

void PeerHttpServer::serveWebPages()
{
    setResponse(QStringLiteral("/page"),
                html("Peer Web Page", QByteArray(),
                     "<h1>Student portal</h1><p>This page is served by the scripted server.</p>"
                     "<ul><li><a href=\"/report.pdf\">Term report (PDF)</a></li>"
                     "<li><a href=\"/attachment\">Grades (text)</a></li></ul>"));
    setResponse(QStringLiteral("/newtab"),
                html("New Tab Opener", "window.onload = function() { document.getElementById('tab').click(); };",
                     "<a id=\"tab\" href=\"/page\" target=\"_blank\">open in a new tab</a>"));
    setResponse(QStringLiteral("/dialog"),
                html("Dialog Opener",
                     "window.onload = function() { window.open('/page', 'details', 'width=320,height=240'); };",
                     "<p>Opens a dialog.</p>"));
    setResponse(QStringLiteral("/close"),
                html("Closing Page", "window.onload = function() { window.close(); };", "<p>Closing.</p>"));
    Response attachment = Response::ok("Name,Grade\nAda,A\nAlan,B\n");
    attachment.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    // The attachment disposition makes a browser download the text, which it could otherwise show
    // itself.
    attachment.headers.append(
        qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"grades.txt\"")));
    setResponse(QStringLiteral("/attachment"), attachment);
    Response pdf = Response::ok(PeerDocuments::pdf(3, QStringLiteral("Term Report"), QStringLiteral("Term report")));
    pdf.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/pdf")));
    setResponse(QStringLiteral("/report.pdf"), pdf);
}

// The pages form a chain. /opener opens /relay and moves on to /report0.pdf. The relay checks
// every intervalMs and does nothing while its opener is still open; after that each tick opens
// /child?1, /child?2 and so on, and each child moves on to the report of its number.
void PeerHttpServer::serveOpeningPages(int intervalMs, qint64 reportBytes)
{
    setResponse(QStringLiteral("/opener"),
                html("Opener", "window.onload = function() { window.open('/relay'); location.href = '/report0.pdf'; };",
                     "<p>Your report follows.</p>"));
    setResponse(QStringLiteral("/relay"),
                html("Relay",
                     "var n = 0; setInterval(function() {"
                     "  if (window.opener && !window.opener.closed) return;"
                     "  window.open('/child?' + (++n)); }, "
                         + QByteArray::number(intervalMs) + ");",
                     "<p>Opening pages.</p>"));
    // For "/child?3" location.search is "?3", so the page goes to /report3.pdf. One route serves
    // all the children because the query is no part of the path looked up.
    setResponse(QStringLiteral("/child"),
                html("Child", "location.href = '/report' + location.search.substring(1) + '.pdf';",
                     "<p>Your report follows.</p>"));
    QByteArray report = PeerDocuments::pdf(1, QStringLiteral("Report"));
    // What follows the end of a PDF is no part of it.
    if (report.size() < reportBytes)
        report += QByteArray(reportBytes - report.size(), '\n');
    Response pdf = Response::ok(report);
    pdf.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/pdf")));
    // Number 0 belongs to the opener and the children count from 1, so the upper bound is
    // included. A child numbered beyond it gets a 404. The routes share one copy of the bytes, as
    // QByteArray is implicitly shared.
    for (int n = 0; n <= MaxOpenedReports; ++n)
        setResponse(QStringLiteral("/report%1.pdf").arg(n), pdf);
}

PeerHttpServer::Response PeerHttpServer::Response::ok(const QByteArray& body)
{
    Response r;
    r.body = body;
    return r;
}

// Without a Content-Length the client can tell the end of the body just by the closing of the
// connection.
PeerHttpServer::Response PeerHttpServer::Response::withoutLength(const QByteArray& body)
{
    Response r;
    r.body = body;
    r.sendContentLength = false;
    return r;
}

PeerHttpServer::Response PeerHttpServer::Response::notFound()
{
    Response r;
    r.status = 404;
    r.body = "Not Found\n";
    return r;
}

// The header promises announcedLength but the connection closes after sentPart: with 1000
// announced and 400 bytes given, the client is left 600 short.
PeerHttpServer::Response PeerHttpServer::Response::cutOff(const QByteArray& sentPart, qint64 announcedLength)
{
    Response r;
    r.body = sentPart;
    r.announcedLength = announcedLength;
    return r;
}

// A body of 10 bytes in chunks of 4 gets three steps, the first without delay and the others after
// intervalMs; the last one writes the 2 bytes left. An empty body gets no steps.
PeerHttpServer::Response PeerHttpServer::Response::paced(const QByteArray& body, qint64 chunkSize, int intervalMs)
{
    Response r;
    r.body = body;
    // A chunk size of zero would never advance the loop below, so the body goes out unpaced.
    if (chunkSize <= 0)
        return r;
    for (qint64 sent = 0; sent < body.size(); sent += chunkSize)
        r.pacing.append(Step { sent == 0 ? 0 : intervalMs, chunkSize });
    return r;
}

// Header names compare without regard to case, and the first match wins. An absent header and an
// empty one both give an empty value.
QByteArray PeerHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QString PeerHttpServer::Request::decodedPath() const
{
    return decodePath(target);
}

PeerHttpServer::PeerHttpServer(QObject* parent)
    : QObject(parent)
{
    // Registered so that the request can travel through queued connections and be recorded by
    // signal spies.
    qRegisterMetaType<vupeer::PeerHttpServer::Request>();
    connect(&m_server, &QTcpServer::newConnection, this, &PeerHttpServer::acceptConnections);
}

PeerHttpServer::~PeerHttpServer()
{
    // Sockets emit disconnected() while they are destroyed; none may reach this object then.
    const auto sockets = m_connections.keys();
    m_connections.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        // Unlike disconnectFromHost(), this drops unsent data and does not wait for the client.
        socket->abort();
        delete socket;
    }
}

bool PeerHttpServer::listen()
{
    // Port 0 lets the system pick a free port, so port() and url() are meaningful only after this
    // has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 PeerHttpServer::port() const
{
    return m_server.serverPort();
}

// The path must start with a slash and be percent-encoded already; strict parsing gives an invalid
// URL for a malformed one and does not mend it.
QUrl PeerHttpServer::url(const QByteArray& encodedPath) const
{
    return QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(port()) + encodedPath, QUrl::StrictMode);
}

// Replaces an earlier response for the path. Answers already under way keep the copy their
// connection took.
void PeerHttpServer::setResponse(const QString& decodedPath, const Response& response)
{
    m_routes.insert(decodedPath, response);
}

void PeerHttpServer::setResponse(const QByteArray& encodedPath, const Response& response)
{
    m_routes.insert(decodePath(encodedPath), response);
}

// Lets each held connection go on past its hold, up to the next hold or the end. It walks a copy
// of the keys and looks each one up, since runSteps() emits signals whose handlers may drop
// entries.
void PeerHttpServer::release()
{
    const auto sockets = m_connections.keys();
    for (QTcpSocket* socket : sockets) {
        auto it = m_connections.find(socket);
        if (it == m_connections.end() || !it->held || it->closing)
            continue;
        it->held = false;
        // runSteps() stopped without moving past the hold, so this is still the hold step; its
        // bytes are written now.
        const Step step = it->response.pacing.at(it->step);
        ++it->step;
        writeBody(*it, step.bytes);
        runSteps(socket);
    }
}

// Ends each connection where it stands. What was already written still goes out, but the rest of
// the body does not.
void PeerHttpServer::closeAll()
{
    const auto sockets = m_connections.keys();
    for (QTcpSocket* socket : sockets) {
        auto it = m_connections.find(socket);
        if (it == m_connections.end() || it->closing)
            continue;
        // Set before disconnecting, so that a pacing timer that fires while the socket drains
        // writes nothing more.
        it->closing = true;
        it->held = false;
        socket->disconnectFromHost();
    }
}

void PeerHttpServer::acceptConnections()
{
    // Loops because several clients may be waiting by the time the signal is handled.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        Connection connection;
        connection.socket = socket;
        m_connections.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropConnection(socket); });
        // Data may have arrived before readyRead was connected, and no further signal is certain
        // to come for it.
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

// Runs for each piece of data that arrives; the buffer joins a head that comes in several pieces
// until the blank line ends it.
void PeerHttpServer::readRequest(QTcpSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    if (it->answering) {
        // One request per connection; whatever follows it is not read.
        socket->readAll();
        return;
    }
    it->buffer += socket->readAll();
    const int headEnd = it->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (it->buffer.size() > MaxRequestHead)
            refuse(socket, 431);
        return;
    }

    // Lines are split at the newline alone, and trimming takes off the carriage return.
    const QList<QByteArray> lines = it->buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine.at(0).isEmpty() || requestLine.at(1).isEmpty()) {
        refuse(socket, 400);
        return;
    }
    Request request;
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    request.version = requestLine.at(2);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0) {
            refuse(socket, 400);
            return;
        }
        request.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }

    // Set before the signal, so that data read while a handler runs is discarded and not parsed as
    // another request.
    it->answering = true;
    it->buffer.clear();
    it->path = request.decodedPath();
    m_requests.append(request);
    // A handler may still script the response of this very request.
    emit requestReceived(request);

    // A handler may have closed the connection or changed the map, so the old iterator must not be
    // used.
    it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->response = m_routes.value(it->path, Response::notFound());
    answer(*it);
}

// A negative announcedLength means that the real size of the body is announced. The call to
// runSteps() has to come last, as it may end with the connection's entry removed.
void PeerHttpServer::answer(Connection& connection)
{
    const Response& r = connection.response;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    if (r.sendContentLength)
        head += "Content-Length: " + QByteArray::number(r.announcedLength >= 0 ? r.announcedLength : r.body.size())
            + "\r\n";
    for (const auto& h : r.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "Connection: close\r\n\r\n";
    connection.socket->write(head);
    runSteps(connection.socket);
}

// Carries out steps until one has to wait. A hold returns and is resumed by release(), a delay
// returns and is resumed by its timer, and a step without delay is written at once. When no steps
// are left, or there were none, finish() takes over.
void PeerHttpServer::runSteps(QTcpSocket* socket)
{
    auto it = m_connections.find(socket);
    while (it != m_connections.end() && it->step < it->response.pacing.size()) {
        const Step step = it->response.pacing.at(it->step);
        if (step.delayMs == Hold) {
            it->held = true;
            // Copies: a handler may close the connection and so drop its entry.
            const QString path = it->path;
            emit holding(path, it->written);
            return;
        }
        if (step.delayMs > 0) {
            // The socket is the timer's context: a connection that is gone takes it along.
            QTimer::singleShot(step.delayMs, socket, [this, socket, step] {
                auto at = m_connections.find(socket);
                // closeAll() may have run during the delay: the socket still lives while it
                // drains, so the timer does fire.
                if (at == m_connections.end() || at->closing)
                    return;
                ++at->step;
                writeBody(*at, step.bytes);
                runSteps(socket);
            });
            return;
        }
        ++it->step;
        writeBody(*it, step.bytes);
    }
    if (it != m_connections.end())
        finish(*it);
}

// A negative count means all that is left. Larger counts are clipped, so written never passes the
// size of the body: with 8 of 10 bytes sent, a step of 4 writes 2.
void PeerHttpServer::writeBody(Connection& connection, qint64 bytes)
{
    const qint64 left = connection.response.body.size() - connection.written;
    const qint64 n = bytes < 0 ? left : qMin(bytes, left);
    if (n <= 0)
        return;
    connection.socket->write(connection.response.body.constData() + connection.written, n);
    connection.written += n;
}

void PeerHttpServer::finish(Connection& connection)
{
    // Sends whatever the steps did not cover, so the scripted steps need not add up to the whole
    // body.
    writeBody(connection, -1);
    QTcpSocket* socket = connection.socket;
    const QString path = connection.path;
    // Marked before the signal, so a handler that calls release() or closeAll() skips this
    // connection. Socket and path were copied because the handler may drop the entry that the
    // reference points to.
    connection.closing = true;
    emit responseWritten(path);
    // Closes once everything written has gone out; the entry is dropped on disconnected().
    if (m_connections.contains(socket))
        socket->disconnectFromHost();
}

// Answers with a bare status and an empty body. Such a request is neither recorded nor announced
// by requestReceived, and responseWritten carries an empty path for it, since the path is set only
// after parsing.
void PeerHttpServer::refuse(QTcpSocket* socket, int status)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->answering = true;
    it->buffer.clear();
    it->response = Response();
    it->response.status = status;
    answer(*it);
}

void PeerHttpServer::dropConnection(QTcpSocket* socket)
{
    // Nothing was removed if the entry had already gone, and then the socket must not be scheduled
    // for deletion again.
    if (m_connections.remove(socket) == 0)
        return;
    socket->disconnect(this);
    // This runs inside the socket's own signal, so the deletion has to wait for the event loop.
    socket->deleteLater();
}

} // namespace vupeer
