/*
 * Reads a message by the parameter kinds of a schema object and then checks that what was read has
 * the schema's layout. readWithLayout drives this: it starts the object, compares the parameter
 * count, lets skipWithSchema consume the parameters and passes the result to sameLayout. The first
 * two functions call themselves for nested objects, and a bad stream makes the read fail at
 * whatever depth it happens.
 */
#include "engine/data/PackedSchema.h"

#include "engine/data/BitArray.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"

bool skipWithSchema(PackedData& s, const PackedDataObject& schema, int first, int last)
{
    // Checked before each parameter, so reading stops at the first one that turns the stream bad.
    for (int p = first; p < last && !s.isBad(); ++p) {
        const PackedDataParm& parm = schema.getParm(p);
        switch (parm.type) {
        case kParmInt:
            if (parm.isSigned)
                s.readInt(parm.bits);
            else
                s.readUInt(parm.bits);
            break;
        case kParmFloat: s.readFloat(); break;
        case kParmDouble: s.readDouble(); break;
        case kParmBool: s.readBool(); break;
        case kParmString: s.readString(); break;
        case kParmStringArray: {
            // The values are dropped; the read is there to move the stream past them.
            Array<String> values;
            s.readStringArray(values);
            break;
        }
        case kParmIntArray: {
            Array<int32_t> values;
            s.readIntArray(values);
            break;
        }
        case kParmBitArray: {
            BitArray values;
            s.readBoolArray(values, true);
            break;
        }
        case kParmObject: {
            const PackedDataObject* nested = schema.getNestedObject(p);
            const bool present = s.beginReadObject(nullptr);
            // An absent object has nothing to read and needs no nested schema; a present one
            // without a schema is refused.
            const bool ok = !present || (nested && skipWithSchema(s, *nested, 0, nested->getParmCount()));
            // Comes before the test of ok, so the object is closed on failure too.
            s.endReadObject();
            if (!ok)
                return false;
            break;
        }
        case kParmObjectArray: {
            const PackedDataObject* nested = schema.getNestedObject(p);
            const int count = s.beginReadArray();
            // Elements are alike: the schema's first one gives the layout.
            const int perElement = nested && parm.count > 0 ? nested->getParmCount() / parm.count : 0;
            // An empty array passes without a layout. A schema array of 3 elements with 12 nested
            // parameters gives 4 per element, so each element is read by parameters 0 to 3,
            // however many the message holds. A schema array without elements gives 0 and refuses
            // a filled one.
            bool ok = count == 0 || perElement > 0;
            for (int e = 0; ok && e < count && !s.isBad(); ++e)
                ok = skipWithSchema(s, *nested, 0, perElement);
            s.endReadArray();
            if (!ok)
                return false;
            break;
        }
        default: return false;
        }
    }
    return !s.isBad();
}

bool sameLayout(const PackedDataObject& a, const PackedDataObject& b)
{
    if (a.getParmCount() != b.getParmCount())
        return false;
    for (int p = 0; p < a.getParmCount(); ++p) {
        const PackedDataParm& x = a.getParm(p);
        const PackedDataParm& y = b.getParm(p);
        if (x.type != y.type || x.bits != y.bits || x.isSigned != y.isSigned)
            return false;
        // An object missing on either side has no parameters to compare, so presence alone does
        // not make two layouts differ.
        if (x.type == kParmObject && x.present && y.present) {
            const PackedDataObject* nx = a.getNestedObject(p);
            const PackedDataObject* ny = b.getNestedObject(p);
            if (!nx || !ny || !sameLayout(*nx, *ny))
                return false;
        }
    }
    return true;
}

bool readWithLayout(PackedData& message, const PackedDataObject* schema)
{
    message.startObjectRead(nullptr, false);
    const PackedDataObject* read = message.getObject();
    const int expected = schema ? schema->getParmCount() : 0;
    // A full object flags every parameter it holds; another count is another layout.
    if (!read || message.isBad() || read->getChangeFlags().count() != expected)
        return false;
    // Must run before the comparison below, which looks at the parameters this read leaves in the
    // message's object. Without a schema the expected count is 0, so only an object without
    // flagged parameters gets here.
    if (schema && !skipWithSchema(message, *schema, 0, expected))
        return false;
    return !message.isBad() && (!schema || sameLayout(*message.getObject(), *schema));
}
