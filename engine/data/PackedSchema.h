// Objects another build's writer wrote, read against this build's own layout:
// the parameters are read by the kinds a schema gives, and two layouts compare
// parameter by parameter, so a peer of another layout is refused, not misread.
#pragma once

class PackedData;
class PackedDataObject;

// The schema's parameters first to last (a slice of an array's elements),
// each read as its kind says; false on a kind the schema cannot give or a bad read.
bool skipWithSchema(PackedData& s, const PackedDataObject& schema, int first, int last);
// The same parameters of the same kinds, sizes and signs, nested objects alike.
bool sameLayout(const PackedDataObject& a, const PackedDataObject& b);
// One object in full form, whose parameters must be the schema's.
bool readWithLayout(PackedData& message, const PackedDataObject* schema);
