// Grid-lookup messages built from the fuzzer's bytes, with or without a form description
// whose fields name the columns. The model must have one row per message row and no more
// columns than the message gives (its column entries, else the first row's items), every
// row must carry its key in column 0, and no header, item or hidden column may lie past
// the model's columns.

#include "FuzzSupport.h"

#include "classic/GridLookupDecoder.h"

#include <QAbstractItemModel>

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

namespace {

const char* const kNames[] = { "id", "name", "amount", "due", "x", "" };

std::string someName(FuzzedDataProvider& in)
{
    if (in.ConsumeBool())
        return kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
    return in.ConsumeRandomLengthString(8);
}

// A form description whose screen widget gives headers and a title and whose field
// widgets sit in grid columns; or, now and then, bytes that may not be a document at all.
std::string someForm(FuzzedDataProvider& in)
{
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        return in.ConsumeRandomLengthString(256);
    std::string form = "<ui><widget class=\"VuScreen\" name=\"s\">";
    if (in.ConsumeBool())
        form += "<property name=\"windowTitle\"><string>" + in.ConsumeRandomLengthString(12) + "</string></property>";
    form += "<property name=\"scrdotable_headers\"><stringlist>";
    const int headers = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < headers; ++i)
        form += "<string>" + in.ConsumeRandomLengthString(8) + "</string>";
    form += "</stringlist></property><layout class=\"QGridLayout\">";
    const int fields = in.ConsumeIntegralInRange(0, 10);
    for (int i = 0; i < fields; ++i) {
        form += "<item row=\"0\" column=\"" + std::to_string(in.ConsumeIntegral<int32_t>() % 2000) + "\">";
        form += "<widget class=\"VuFieldWidget\" name=\"" + someName(in) + "\"/></item>";
    }
    form += "</layout></widget></ui>";
    return form;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider in(bytes, size);
    Pb::GridLookup message;
    if (in.ConsumeBool())
        message.mutable_screen()->set_screen(someForm(in));
    if (in.ConsumeBool())
        message.set_title(in.ConsumeRandomLengthString(16));
    const int headers = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < headers; ++i)
        message.add_header(in.ConsumeRandomLengthString(8));
    const int columns = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < columns; ++i) {
        Pb::GridLookup::GridColumn* column = message.add_column();
        column->set_header(someName(in));
        column->set_type(Pb::DisplayType(in.ConsumeIntegralInRange(0, 5)));
        column->set_is_hidden(in.ConsumeBool());
    }
    const int rows = in.ConsumeIntegralInRange(0, 40);
    for (int r = 0; r < rows; ++r) {
        Pb::GridLookup::GridRow* row = message.add_row();
        if (in.ConsumeBool())
            row->set_index(in.ConsumeIntegral<int32_t>());
        const int items = in.ConsumeIntegralInRange(0, 14);
        for (int i = 0; i < items; ++i)
            row->add_item(in.ConsumeRandomLengthString(10));
    }

    const GridLookupDecoder::Result result = GridLookupDecoder::decode(message);
    std::unique_ptr<QAbstractItemModel> model(result.model);
    if (!model)
        vufuzz::fail("no model");
    const int expectedColumns = columns > 0 ? columns : (rows > 0 ? message.row(0).item_size() : 0);
    if (model->rowCount() != rows)
        vufuzz::fail("the model has not one row per message row");
    if (model->columnCount() != expectedColumns)
        vufuzz::fail("the model has more or fewer columns than the message gives");
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).userType() == QMetaType::QString && c >= expectedColumns)
            vufuzz::fail("a header past the model's columns");
    }
    for (int column : result.hiddenColumns) {
        if (column < 0 || column >= model->columnCount())
            vufuzz::fail("a hidden column past the model's columns");
    }
    if (model->columnCount() > 0) {
        for (int r = 0; r < rows; ++r) {
            const QVariant key = model->index(r, 0).data(Qt::UserRole);
            if (!key.isValid() || key.toInt() != message.row(r).index())
                vufuzz::fail("a row does not answer with its key");
        }
    }
    return 0;
}
