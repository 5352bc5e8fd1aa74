// Valid menu envelopes built from the fuzzer's bytes: menu trees with titles, paths and
// passwords, file listings, files and operation answers for waiting requests. Each tree
// is checked against the rules it is built by (titles cleaned, keys composed from the
// parent's, links and depths), each answer against what was sent.

#include "FuzzSupport.h"
#include "MenuTreeMaker.h"

#include "connection/AbstractRemoteFileWorker.h"
#include "connection/MainConnection.h"
#include "connection/MenuItem.h"
#include "connection/ProtocolUtil.h"
#include "settings/SettingsManager.h"

#include <QObject>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

// The title rule as stated, step by step: the first menu ending that matches is cut and
// the rest trimmed; then, while a colon ends it, the colon goes and the rest is trimmed.
QString titleByTheRule(QString title)
{
    // The longer endings come first because both also end in "menu": trying the bare word first
    // would turn "Sales Main Menu" into "Sales Main" instead of "Sales". The break allows one cut
    // only, so "Menu Menu" becomes "Menu". A title that matches no ending is not trimmed here.
    for (const char* ending : { "main menu", "master menu", "menu" }) {
        const QString word = QString::fromLatin1(ending);
        if (title.endsWith(word, Qt::CaseInsensitive)) {
            title = title.left(title.size() - word.size()).trimmed();
            break;
        }
    }
    // This has to follow the cut, which can uncover a colon: "Sales: Main Menu" becomes "Sales:"
    // and then "Sales". In "Sales Menu:" the colon hides the ending from the loop above, so only
    // the colon goes and "Sales Menu" is expected.
    while (title.endsWith(QLatin1Char(':')))
        title = title.left(title.size() - 1).trimmed();
    return title;
}

// Walks the built tree beside the message it came from.
void checkNode(const MenuItem* item, const Menu::MenuData& data, const MenuItem* parent, const QString& parentKey)
{
    const QString title = titleByTheRule(Protocol::fromLatin1(data.shortdesc()));
    const QString path = Protocol::fromLatin1(data.menupath());
    // An entry without a path is keyed by its cleaned title, not the text sent: under a root "Main
    // Menu" with no path, an entry with path "AR/LIST" gets the key "Main|AR/LIST".
    const QString ownKey = path.isEmpty() ? title : path;
    // The root is recognised by its null parent, not by an empty parent key. A root whose title
    // cleans to nothing has an empty key, and its children's keys still begin with '|'.
    const QString key = parent ? parentKey + QLatin1Char('|') + ownKey : ownKey;
    if (item->title != title)
        vufuzz::fail("a title is not cleaned as the rule says");
    if (item->path != path || item->longDesc != Protocol::fromLatin1(data.longdesc())
        || item->passwordHash != Protocol::fromLatin1(data.password()))
        vufuzz::fail("a node does not carry its entry's texts");
    if (item->launchKey() != key)
        vufuzz::fail("a launch key is not the parent's key, '|' and the node's own");
    if (item->parentItem() != parent || item->depth() != (parent ? parent->depth() + 1 : 0))
        vufuzz::fail("a node's parent link or depth is wrong");
    // The count is compared before the loop, which indexes the item's children by the number of
    // entries in the message.
    if (item->childCount() != data.menudata_size())
        vufuzz::fail("a node has not one child per entry");
    for (int i = 0; i < data.menudata_size(); ++i) {
        if (item->child(i)->row() != i)
            vufuzz::fail("a child is not in its entry's place");
        checkNode(item->child(i), data.menudata(i), item, key);
    }
}

// Records what the connection hands back for the one request made per input. The texts and the
// listing hold the latest answer, while the counter also shows an answer that came twice or not at
// all.
class Requester : public QObject, public AbstractRemoteFileWorker
{
public:
    int answers = 0;
    // -1 stands for no listing, so that an empty listing, which gives 0, can be told from one that
    // never came.
    int listed = -1;
    std::string downloaded;
    QString error;

    void fileRespInfoData(const QVariant&, const Menu::FileInfoData* data, const QString& text) override
    {
        ++answers;
        listed = data ? data->fileinfo_size() : -1;
        error = text;
    }
    void fileRespDownload(const QVariant&, const QByteArray& data, const QString& text) override
    {
        ++answers;
        // The length is passed explicitly because the file may hold zero bytes, at which a plain C
        // string would end.
        downloaded.assign(data.constData(), static_cast<size_t>(data.size()));
        error = text;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider in(bytes, size);
    MainConnection connection;
    SettingsManager::instance()->setMainConnection(nullptr);
    MenuItem* root = nullptr;
    // The receiver owns the delivered tree: a later one replaces and frees the earlier, and the
    // last is freed after the checks.
    QObject::connect(&connection, &MainConnection::menuReceived, &connection, [&root](MenuItem* item) {
        delete root;
        root = item;
    });
    Requester requester;
    const bool listing = in.ConsumeBool();
    if (listing)
        connection.fileReqInfoData(&requester, QVariant(), QStringLiteral("/"), false, QString());
    else
        connection.fileReqDownload(&requester, QVariant(), QStringLiteral("/file"));
    // Taking the first key relies on the request just made being pending; the answers below must
    // carry its id to reach the requester.
    const quint32 requestId = connection.pendingRequests().keys().constFirst();

    Menu::Envelope envelope;
    enum Kind
    {
        Tree,
        Listing,
        File,
        Refusal,
        KindCount
    };
    // The kind is drawn independently of the request, so a listing may be answered with a file and
    // a download with a listing.
    const int kind = in.ConsumeIntegralInRange(0, KindCount - 1);
    int expectedListing = -1;
    std::string expectedFile;
    switch (kind) {
    case Tree: {
        int budget = 400;
        vufuzz::MenuTreeMaker::build(*envelope.mutable_menudata(), in, 0, budget);
        break;
    }
    case Listing: {
        Menu::FileInfoData* data = envelope.mutable_fileinfodata();
        data->set_request_id(requestId);
        expectedListing = in.ConsumeIntegralInRange(0, 20);
        for (int i = 0; i < expectedListing; ++i) {
            Menu::FileInfoData_FileInfo* info = data->add_fileinfo();
            info->set_name(in.ConsumeRandomLengthString(32));
            info->set_size(in.ConsumeIntegral<int32_t>());
            if (in.ConsumeBool())
                info->set_type(Menu::FileInfoData_FileInfo_FileType_DIR);
        }
        break;
    }
    case File:
        expectedFile = in.ConsumeRandomLengthString(4096);
        envelope.mutable_file()->set_request_id(requestId);
        envelope.mutable_file()->set_file(expectedFile);
        break;
    default: {
        Menu::FileOperationResponse* response = envelope.mutable_fileoperationresponse();
        response->set_request_id(requestId);
        // Success and description may each stay unset. The final check wants an error text in
        // every combination, even for success set to true or an empty description.
        if (in.ConsumeBool())
            response->set_success(in.ConsumeBool());
        if (in.ConsumeBool())
            response->set_fail_desc(in.ConsumeRandomLengthString(32));
        break;
    }
    }
    QByteArray wire;
    if (!Protocol::serialize(envelope, wire))
        vufuzz::fail("a valid envelope did not serialise");
    // The checks follow with no event loop in between, so the answer or tree has to be delivered
    // within this call.
    connection.processMessage(wire.constData(), wire.size());

    switch (kind) {
    case Tree:
        if (!root)
            vufuzz::fail("a menu within the bounds was not delivered");
        checkNode(root, envelope.menudata(), nullptr, QString());
        delete root;
        break;
    case Listing:
        // The entry count and the empty error are required only if a listing was asked for; a
        // download answered this way need only be answered once.
        if (requester.answers != 1 || (listing && (requester.listed != expectedListing || !requester.error.isEmpty())))
            vufuzz::fail("a listing did not reach its requester whole");
        break;
    case File:
        // Unlike the listing's check, this one holds for both requests: the bytes must arrive
        // through the download callback even when a listing was asked for.
        if (requester.answers != 1 || requester.downloaded != expectedFile || !requester.error.isEmpty())
            vufuzz::fail("a file did not reach its requester byte for byte");
        break;
    default:
        // An operation answer to a listing or download is never a success.
        if (requester.answers != 1 || requester.error.isEmpty())
            vufuzz::fail("an operation answer to a listing or download read as a success");
        break;
    }
    return 0;
}
