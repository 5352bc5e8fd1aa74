#pragma once

// Holds a compiled protocol schema against a table of its messages and enums typed by hand
// from the protocol's own description. Peers rely on every name, number, label, type and
// default; a schema that drifts fails here with one sentence per difference.

#include <google/protobuf/descriptor.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <limits>
#include <vector>

namespace vutest {
namespace schema {

    enum class Label
    {
        Optional,
        Repeated
    };

    // One field as the protocol gives it. type is a scalar type as a schema writes it ("string",
    // "uint32", "fixed32", ...) or the full name of a message or enum ("Menu.Handshake").
    // defaultValue is null when the field declares no default, else the declared value as a
    // schema writes it ("33333", "true", "CLASSIC").
    struct Field
    {
        const char* name;
        int number;
        Label label;
        const char* type;
        const char* defaultValue = nullptr;
    };

    // descriptor, when given, is the generated class's descriptor() (&Pb::Dialog_Option::descriptor):
    // the rest of the client reaches the message under that C++ name.
    struct Message
    {
        const char* fullName;
        std::vector<Field> fields;
        const google::protobuf::Descriptor* (*descriptor)() = nullptr;
    };

    struct EnumValue
    {
        const char* name;
        int number;
    };

    // Values in declaration order. descriptor and isValid, when given, are the generated
    // Pb::Key_descriptor and Pb::Key_IsValid: the validity function must accept exactly the
    // declared numbers, which is what a receiver relies on to refuse an unknown value.
    struct Enum
    {
        const char* fullName;
        std::vector<EnumValue> values;
        const google::protobuf::EnumDescriptor* (*descriptor)() = nullptr;
        bool (*isValid)(int) = nullptr;
    };

    struct Schema
    {
        const char* fileName;
        const char* package;
        int messageCount; // top level and nested
        int enumCount; // top level and nested
        std::vector<Message> messages;
        std::vector<Enum> enums;
        // Checked only where given (not -1): messages and enums declared at the top level of
        // the file, and fields that declare a default, over the whole file.
        int topLevelMessageCount = -1;
        int topLevelEnumCount = -1;
        int declaredDefaultCount = -1;
    };

    namespace detail {

        inline QString str(const std::string& s)
        {
            return QString::fromStdString(s);
        }

        inline QString labelText(Label label)
        {
            return label == Label::Repeated ? QStringLiteral("repeated") : QStringLiteral("optional");
        }

        inline QString labelText(const google::protobuf::FieldDescriptor* f)
        {
            switch (f->label()) {
            case google::protobuf::FieldDescriptor::LABEL_OPTIONAL:
                return QStringLiteral("optional");
            case google::protobuf::FieldDescriptor::LABEL_REPEATED:
                return QStringLiteral("repeated");
            case google::protobuf::FieldDescriptor::LABEL_REQUIRED:
                return QStringLiteral("required");
            }
            return QStringLiteral("of unknown label");
        }

        inline QString typeText(const google::protobuf::FieldDescriptor* f)
        {
            using google::protobuf::FieldDescriptor;
            switch (f->type()) {
            case FieldDescriptor::TYPE_MESSAGE:
                return str(f->message_type()->full_name());
            case FieldDescriptor::TYPE_GROUP:
                return QStringLiteral("group ") + str(f->message_type()->full_name());
            case FieldDescriptor::TYPE_ENUM:
                return str(f->enum_type()->full_name());
            default:
                return QString::fromLatin1(f->type_name());
            }
        }

        inline QString defaultText(const google::protobuf::FieldDescriptor* f)
        {
            using google::protobuf::FieldDescriptor;
            switch (f->cpp_type()) {
            case FieldDescriptor::CPPTYPE_BOOL:
                return f->default_value_bool() ? QStringLiteral("true") : QStringLiteral("false");
            case FieldDescriptor::CPPTYPE_INT32:
                return QString::number(f->default_value_int32());
            case FieldDescriptor::CPPTYPE_UINT32:
                return QString::number(f->default_value_uint32());
            case FieldDescriptor::CPPTYPE_INT64:
                return QString::number(f->default_value_int64());
            case FieldDescriptor::CPPTYPE_UINT64:
                return QString::number(f->default_value_uint64());
            case FieldDescriptor::CPPTYPE_FLOAT:
                return QString::number(f->default_value_float());
            case FieldDescriptor::CPPTYPE_DOUBLE:
                return QString::number(f->default_value_double());
            case FieldDescriptor::CPPTYPE_ENUM:
                return str(f->default_value_enum()->name());
            case FieldDescriptor::CPPTYPE_STRING:
                return QLatin1Char('"') + str(f->default_value_string()) + QLatin1Char('"');
            case FieldDescriptor::CPPTYPE_MESSAGE:
                break;
            }
            return QStringLiteral("(a message)");
        }

        // Every message of the file, nested ones included, with the enums declared in them and
        // the number of their fields that declare a default.
        inline void collect(const google::protobuf::Descriptor* d, QStringList& messages, QStringList& enums,
                            int& defaults)
        {
            messages << str(d->full_name());
            for (int i = 0; i < d->field_count(); ++i) {
                if (d->field(i)->has_default_value())
                    ++defaults;
            }
            for (int i = 0; i < d->enum_type_count(); ++i)
                enums << str(d->enum_type(i)->full_name());
            for (int i = 0; i < d->nested_type_count(); ++i)
                collect(d->nested_type(i), messages, enums, defaults);
        }

        inline const google::protobuf::FileDescriptor* file(const Schema& schema)
        {
            return google::protobuf::DescriptorPool::generated_pool()->FindFileByName(schema.fileName);
        }

        // A name the table lists at the top level: nothing between the package and the name.
        inline bool isTopLevel(const Schema& schema, const char* fullName)
        {
            const QString name = QString::fromLatin1(fullName);
            const QString prefix = QLatin1String(schema.package) + QLatin1Char('.');
            return name.startsWith(prefix) && !name.mid(prefix.size()).contains(QLatin1Char('.'));
        }

        inline QString fieldText(const Field& row)
        {
            QString text = QStringLiteral("%1 %2 %3 = %4")
                               .arg(labelText(row.label), QLatin1String(row.type), QLatin1String(row.name))
                               .arg(row.number);
            if (row.defaultValue)
                text += QStringLiteral(" [default = %1]").arg(QLatin1String(row.defaultValue));
            return text;
        }

    } // namespace detail

    // The file as a whole: registered under its name, its package, proto2, standing alone (no
    // imports, services or extensions), and exactly the messages and enums of the table, as
    // many as the protocol counts, at the top level and in all, with as many declared defaults.
    inline QStringList checkFile(const Schema& schema)
    {
        using namespace detail;
        QStringList problems;
        const QString name = QString::fromLatin1(schema.fileName);
        if (int(schema.messages.size()) != schema.messageCount)
            problems << QStringLiteral("The table of %1 lists %2 messages but counts %3: fix the table.")
                            .arg(name)
                            .arg(schema.messages.size())
                            .arg(schema.messageCount);
        if (int(schema.enums.size()) != schema.enumCount)
            problems << QStringLiteral("The table of %1 lists %2 enums but counts %3: fix the table.")
                            .arg(name)
                            .arg(schema.enums.size())
                            .arg(schema.enumCount);
        if (schema.topLevelMessageCount >= 0) {
            int listed = 0;
            for (const Message& m : schema.messages)
                listed += isTopLevel(schema, m.fullName) ? 1 : 0;
            if (listed != schema.topLevelMessageCount)
                problems << QStringLiteral("The table of %1 lists %2 top-level messages but counts %3: fix the table.")
                                .arg(name)
                                .arg(listed)
                                .arg(schema.topLevelMessageCount);
        }
        if (schema.topLevelEnumCount >= 0) {
            int listed = 0;
            for (const Enum& e : schema.enums)
                listed += isTopLevel(schema, e.fullName) ? 1 : 0;
            if (listed != schema.topLevelEnumCount)
                problems << QStringLiteral("The table of %1 lists %2 top-level enums but counts %3: fix the table.")
                                .arg(name)
                                .arg(listed)
                                .arg(schema.topLevelEnumCount);
        }
        if (schema.declaredDefaultCount >= 0) {
            int listed = 0;
            for (const Message& m : schema.messages) {
                for (const Field& f : m.fields)
                    listed += f.defaultValue ? 1 : 0;
            }
            if (listed != schema.declaredDefaultCount)
                problems << QStringLiteral("The table of %1 lists %2 declared defaults but counts %3: fix the table.")
                                .arg(name)
                                .arg(listed)
                                .arg(schema.declaredDefaultCount);
        }

        const google::protobuf::FileDescriptor* fd = file(schema);
        if (!fd)
            return problems << QStringLiteral("%1 is not registered in the generated descriptor pool.").arg(name);
        if (str(fd->package()) != QLatin1String(schema.package))
            problems << QStringLiteral("%1 has package \"%2\", but the protocol gives \"%3\".")
                            .arg(name, str(fd->package()), QLatin1String(schema.package));
        if (fd->syntax() != google::protobuf::FileDescriptor::SYNTAX_PROTO2)
            problems << QStringLiteral("%1 is not written in proto2 syntax.").arg(name);
        for (int i = 0; i < fd->dependency_count(); ++i)
            problems << QStringLiteral("%1 imports %2, but every schema stands alone.")
                            .arg(name, str(fd->dependency(i)->name()));
        for (int i = 0; i < fd->service_count(); ++i)
            problems << QStringLiteral("%1 defines the service %2, which the protocol does not give.")
                            .arg(name, str(fd->service(i)->full_name()));
        for (int i = 0; i < fd->extension_count(); ++i)
            problems << QStringLiteral("%1 defines the extension %2, which the protocol does not give.")
                            .arg(name, str(fd->extension(i)->full_name()));

        QStringList messages;
        QStringList enums;
        int defaults = 0;
        for (int i = 0; i < fd->message_type_count(); ++i)
            collect(fd->message_type(i), messages, enums, defaults);
        for (int i = 0; i < fd->enum_type_count(); ++i)
            enums << str(fd->enum_type(i)->full_name());

        if (messages.size() != schema.messageCount)
            problems << QStringLiteral("%1 defines %2 messages, but the protocol gives %3.")
                            .arg(name)
                            .arg(messages.size())
                            .arg(schema.messageCount);
        if (enums.size() != schema.enumCount)
            problems << QStringLiteral("%1 defines %2 enums, but the protocol gives %3.")
                            .arg(name)
                            .arg(enums.size())
                            .arg(schema.enumCount);
        if (schema.topLevelMessageCount >= 0 && fd->message_type_count() != schema.topLevelMessageCount)
            problems << QStringLiteral("%1 defines %2 messages at the top level, but the protocol gives %3.")
                            .arg(name)
                            .arg(fd->message_type_count())
                            .arg(schema.topLevelMessageCount);
        if (schema.topLevelEnumCount >= 0 && fd->enum_type_count() != schema.topLevelEnumCount)
            problems << QStringLiteral("%1 defines %2 enums at the top level, but the protocol gives %3.")
                            .arg(name)
                            .arg(fd->enum_type_count())
                            .arg(schema.topLevelEnumCount);
        if (schema.declaredDefaultCount >= 0 && defaults != schema.declaredDefaultCount)
            problems << QStringLiteral("%1 declares %2 defaults, but the protocol declares %3.")
                            .arg(name)
                            .arg(defaults)
                            .arg(schema.declaredDefaultCount);

        QSet<QString> expectedMessages;
        for (const Message& m : schema.messages)
            expectedMessages.insert(QString::fromLatin1(m.fullName));
        QSet<QString> expectedEnums;
        for (const Enum& e : schema.enums)
            expectedEnums.insert(QString::fromLatin1(e.fullName));
        for (const QString& m : qAsConst(messages)) {
            if (!expectedMessages.contains(m))
                problems << QStringLiteral("%1 defines message %2, which the protocol does not give.").arg(name, m);
        }
        for (const QString& e : qAsConst(enums)) {
            if (!expectedEnums.contains(e))
                problems << QStringLiteral("%1 defines enum %2, which the protocol does not give.").arg(name, e);
        }
        return problems;
    }

    // One message: present in the schema's file by its full name (and under the generated C++
    // name the table gives), with exactly the fields of the table and no one-of. The fields
    // themselves are held by checkField.
    inline QStringList checkMessage(const Schema& schema, const Message& message)
    {
        using namespace detail;
        QStringList problems;
        const QString fullName = QString::fromLatin1(message.fullName);
        const google::protobuf::Descriptor* d
            = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(message.fullName);
        if (!d)
            return problems << QStringLiteral("There is no message %1.").arg(fullName);
        if (d->file() != file(schema))
            problems << QStringLiteral("Message %1 is defined in %2, not in %3.")
                            .arg(fullName, str(d->file()->name()), QLatin1String(schema.fileName));
        if (message.descriptor && message.descriptor() != d)
            problems << QStringLiteral("The generated class named for %1 describes %2.")
                            .arg(fullName, str(message.descriptor()->full_name()));
        for (int i = 0; i < d->oneof_decl_count(); ++i)
            problems << QStringLiteral("%1 declares the one-of %2, but the protocol gives none.")
                            .arg(fullName, str(d->oneof_decl(i)->name()));

        QSet<QString> expected;
        for (const Field& row : message.fields) {
            if (expected.contains(QLatin1String(row.name)))
                problems << QStringLiteral("The table lists %1.%2 twice: fix the table.")
                                .arg(fullName, QLatin1String(row.name));
            expected.insert(QLatin1String(row.name));
            if (!d->FindFieldByName(row.name))
                problems << QStringLiteral("%1 has no field %2.").arg(fullName, QLatin1String(row.name));
        }
        for (int i = 0; i < d->field_count(); ++i) {
            const google::protobuf::FieldDescriptor* f = d->field(i);
            if (!expected.contains(str(f->name())))
                problems << QStringLiteral("%1 has field %2 (number %3), which the protocol does not give.")
                                .arg(fullName, str(f->name()))
                                .arg(f->number());
        }
        return problems;
    }

    // One field of a message: its number, label, type (the referenced message or enum by its
    // full name) and declared default, or the lack of one.
    inline QStringList checkField(const Message& message, const Field& row)
    {
        using namespace detail;
        QStringList problems;
        const QString fullName = QString::fromLatin1(message.fullName);
        const QString fieldName = fullName + QLatin1Char('.') + QLatin1String(row.name);
        const google::protobuf::Descriptor* d
            = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(message.fullName);
        if (!d)
            return problems << QStringLiteral("There is no message %1.").arg(fullName);
        const google::protobuf::FieldDescriptor* f = d->FindFieldByName(row.name);
        if (!f)
            return problems << QStringLiteral("%1 has no field %2.").arg(fullName, QLatin1String(row.name));
        if (f->number() != row.number)
            problems << QStringLiteral("%1 has number %2, but the protocol gives %3.")
                            .arg(fieldName)
                            .arg(f->number())
                            .arg(row.number);
        if (labelText(f) != labelText(row.label))
            problems << QStringLiteral("%1 is %2, but the protocol makes it %3.")
                            .arg(fieldName, labelText(f), labelText(row.label));
        if (typeText(f) != QLatin1String(row.type))
            problems << QStringLiteral("%1 has type %2, but the protocol gives %3.")
                            .arg(fieldName, typeText(f), QLatin1String(row.type));
        if (!row.defaultValue && f->has_default_value())
            problems << QStringLiteral("%1 declares the default %2, but the protocol declares none.")
                            .arg(fieldName, defaultText(f));
        else if (row.defaultValue && !f->has_default_value())
            problems << QStringLiteral("%1 declares no default, but the protocol declares %2.")
                            .arg(fieldName, QLatin1String(row.defaultValue));
        else if (row.defaultValue && defaultText(f) != QLatin1String(row.defaultValue))
            problems << QStringLiteral("%1 declares the default %2, but the protocol declares %3.")
                            .arg(fieldName, defaultText(f), QLatin1String(row.defaultValue));
        return problems;
    }

    // One enum: present in the schema's file (and under the generated C++ name the table
    // gives), with exactly the values of the table in their order; the generated validity
    // function accepts each declared number and refuses its undeclared neighbours.
    inline QStringList checkEnum(const Schema& schema, const Enum& expected)
    {
        using namespace detail;
        QStringList problems;
        const QString fullName = QString::fromLatin1(expected.fullName);
        const google::protobuf::EnumDescriptor* e
            = google::protobuf::DescriptorPool::generated_pool()->FindEnumTypeByName(expected.fullName);
        if (!e)
            return problems << QStringLiteral("There is no enum %1.").arg(fullName);
        if (e->file() != file(schema))
            problems << QStringLiteral("Enum %1 is defined in %2, not in %3.")
                            .arg(fullName, str(e->file()->name()), QLatin1String(schema.fileName));
        if (expected.descriptor && expected.descriptor() != e)
            problems << QStringLiteral("The generated descriptor function named for %1 describes %2.")
                            .arg(fullName, str(expected.descriptor()->full_name()));
        const int count = int(expected.values.size());
        if (e->value_count() != count)
            problems << QStringLiteral("%1 declares %2 values, but the protocol gives %3.")
                            .arg(fullName)
                            .arg(e->value_count())
                            .arg(count);
        for (int i = 0; i < qMin(count, e->value_count()); ++i) {
            const google::protobuf::EnumValueDescriptor* v = e->value(i);
            const EnumValue& row = expected.values[size_t(i)];
            if (str(v->name()) != QLatin1String(row.name) || v->number() != row.number)
                problems << QStringLiteral("Value %1 of %2 is %3 = %4, but the protocol gives %5 = %6.")
                                .arg(i + 1)
                                .arg(fullName, str(v->name()))
                                .arg(v->number())
                                .arg(QLatin1String(row.name))
                                .arg(row.number);
        }
        for (int i = count; i < e->value_count(); ++i)
            problems << QStringLiteral("Value %1 of %2 is %3 = %4, which the protocol does not give.")
                            .arg(i + 1)
                            .arg(fullName, str(e->value(i)->name()))
                            .arg(e->value(i)->number());
        for (int i = e->value_count(); i < count; ++i)
            problems << QStringLiteral("%1 lacks its value %2, %3 = %4.")
                            .arg(fullName)
                            .arg(i + 1)
                            .arg(QLatin1String(expected.values[size_t(i)].name))
                            .arg(expected.values[size_t(i)].number);

        if (expected.isValid) {
            QSet<int> declared;
            for (const EnumValue& row : expected.values)
                declared.insert(row.number);
            for (const EnumValue& row : expected.values) {
                if (!expected.isValid(row.number))
                    problems << QStringLiteral("The generated validity function of %1 refuses %2, which the "
                                               "protocol declares.")
                                    .arg(fullName)
                                    .arg(row.number);
                for (const qint64 neighbour : { qint64(row.number) - 1, qint64(row.number) + 1 }) {
                    if (neighbour < std::numeric_limits<int>::min() || neighbour > std::numeric_limits<int>::max()
                        || declared.contains(int(neighbour)))
                        continue;
                    if (expected.isValid(int(neighbour)))
                        problems << QStringLiteral("The generated validity function of %1 accepts %2, which the "
                                                   "protocol does not declare.")
                                        .arg(fullName)
                                        .arg(neighbour);
                }
            }
        }
        return problems;
    }

    // Data rows for a test that checks one message, field or enum per row, named so that a
    // failure reads as a sentence. The test fetches the column "index" (for a field also
    // "field", its index in the message's table).
    inline void addMessageRows(const Schema& schema)
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < schema.messages.size(); ++i)
            QTest::addRow("%s matches the protocol", schema.messages[i].fullName) << int(i);
    }

    inline void addFieldRows(const Schema& schema)
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("field");
        for (size_t i = 0; i < schema.messages.size(); ++i) {
            const Message& m = schema.messages[i];
            for (size_t j = 0; j < m.fields.size(); ++j)
                QTest::addRow("%s has %s", m.fullName, qPrintable(detail::fieldText(m.fields[j]))) << int(i) << int(j);
        }
    }

    inline void addEnumRows(const Schema& schema)
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < schema.enums.size(); ++i)
            QTest::addRow("%s matches the protocol", schema.enums[i].fullName) << int(i);
    }

} // namespace schema
} // namespace vutest

// Fails the current test with every problem found, one per line.
#define VU_VERIFY_NO_PROBLEMS(problems)                                                                                \
    do {                                                                                                               \
        const QStringList vuProblems = (problems);                                                                     \
        QVERIFY2(vuProblems.isEmpty(), qPrintable(QLatin1Char('\n') + vuProblems.join(QLatin1Char('\n'))));            \
    } while (false)

namespace vutest {
namespace schema {

    // The standard slots of a schema test: the file, then one row per message, field and enum
    // of schema(). A test class derives from this, returns its table from schema() and adds
    // its own slots (golden bytes and the like), which QtTest runs after these.
    class SchemaTest : public QObject
    {
        Q_OBJECT
    protected:
        virtual const Schema& schema() const = 0;

    private slots:
        void fileMatchesProtocol() { VU_VERIFY_NO_PROBLEMS(checkFile(schema())); }

        void messages_data() { addMessageRows(schema()); }
        void messages()
        {
            QFETCH(int, index);
            VU_VERIFY_NO_PROBLEMS(checkMessage(schema(), schema().messages[size_t(index)]));
        }

        void fields_data() { addFieldRows(schema()); }
        void fields()
        {
            QFETCH(int, index);
            QFETCH(int, field);
            const Message& message = schema().messages[size_t(index)];
            VU_VERIFY_NO_PROBLEMS(checkField(message, message.fields[size_t(field)]));
        }

        void enums_data() { addEnumRows(schema()); }
        void enums()
        {
            QFETCH(int, index);
            VU_VERIFY_NO_PROBLEMS(checkEnum(schema(), schema().enums[size_t(index)]));
        }
    };

} // namespace schema
} // namespace vutest
