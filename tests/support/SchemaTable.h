#pragma once

// Holds a compiled protocol schema against a table of its messages and enums typed by hand
// from the protocol's own description. Peers rely on every name, number, label, type and
// default; a schema that drifts fails here with one sentence per difference.

#include <google/protobuf/descriptor.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtTest>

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

    struct Message
    {
        const char* fullName;
        std::vector<Field> fields;
    };

    struct EnumValue
    {
        const char* name;
        int number;
    };

    // Values in declaration order.
    struct Enum
    {
        const char* fullName;
        std::vector<EnumValue> values;
    };

    struct Schema
    {
        const char* fileName;
        const char* package;
        int messageCount; // top level and nested
        int enumCount; // top level and nested
        std::vector<Message> messages;
        std::vector<Enum> enums;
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

        inline void collect(const google::protobuf::Descriptor* d, QStringList& messages, QStringList& enums)
        {
            messages << str(d->full_name());
            for (int i = 0; i < d->enum_type_count(); ++i)
                enums << str(d->enum_type(i)->full_name());
            for (int i = 0; i < d->nested_type_count(); ++i)
                collect(d->nested_type(i), messages, enums);
        }

        inline const google::protobuf::FileDescriptor* file(const Schema& schema)
        {
            return google::protobuf::DescriptorPool::generated_pool()->FindFileByName(schema.fileName);
        }

    } // namespace detail

    // The file as a whole: registered under its name, its package, proto2, standing alone, and
    // exactly the messages and enums of the table, as many as the protocol counts.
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

        QStringList messages;
        QStringList enums;
        for (int i = 0; i < fd->message_type_count(); ++i)
            collect(fd->message_type(i), messages, enums);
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

    // One message: present in the schema's file by its full name, with exactly the fields of the
    // table, each with its number, label, type and declared default.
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

        QSet<QString> expected;
        for (const Field& row : message.fields) {
            const QString fieldName = fullName + QLatin1Char('.') + QLatin1String(row.name);
            expected.insert(QLatin1String(row.name));
            const google::protobuf::FieldDescriptor* f = d->FindFieldByName(row.name);
            if (!f) {
                problems << QStringLiteral("%1 has no field %2.").arg(fullName, QLatin1String(row.name));
                continue;
            }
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

    // One enum: present in the schema's file, with exactly the values of the table in their order.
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
        return problems;
    }

    // Data rows for a test that checks one message or one enum per row, named so that a
    // failure reads as a sentence. The test fetches the column "index".
    inline void addMessageRows(const Schema& schema)
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < schema.messages.size(); ++i)
            QTest::addRow("%s matches the protocol", schema.messages[i].fullName) << int(i);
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
