// The forms the expansions of the trees' model tables (eTree/eTreeModel.def and
// yTree/yTreeModel.def) are made of; both trees use them, so they live below both. In a table a
// field list is a sequence `(type, name)(type, name)...`; each form below closes the sequence
// with an empty element `()` and walks it with two macros that call each other in turn, so a
// list of any length expands in one pass and the empty element ends the walk.
#pragma once

// `type name;` for each field: the members of a struct.
#define CVX_MODEL_MEMBERS(fields) CVX_MODEL_MEMBER_A fields()
#define CVX_MODEL_MEMBER_A(...) __VA_OPT__(CVX_MODEL_MEMBER(__VA_ARGS__) CVX_MODEL_MEMBER_B)
#define CVX_MODEL_MEMBER_B(...) __VA_OPT__(CVX_MODEL_MEMBER(__VA_ARGS__) CVX_MODEL_MEMBER_A)
#define CVX_MODEL_MEMBER(type, name) type name;

// An alternative of a choice type: its tag and its own fields, after those of the type.
#define CVX_MODEL_ALTERNATIVE(Type, alternative, fields)                                                     \
  struct Type::alternative : Type {                                                                          \
    static constexpr Kind tag = Kind::alternative;                                                           \
    CVX_MODEL_MEMBERS(fields)                                                                                \
  };

// `type name, type name`: the parameters of a factory.
#define CVX_MODEL_PARAMETERS(fields) CVX_MODEL_PARAMETER_FIRST fields()
#define CVX_MODEL_PARAMETER_FIRST(...) __VA_OPT__(CVX_MODEL_PARAMETER(__VA_ARGS__) CVX_MODEL_PARAMETER_A)
#define CVX_MODEL_PARAMETER_A(...) __VA_OPT__(, CVX_MODEL_PARAMETER(__VA_ARGS__) CVX_MODEL_PARAMETER_B)
#define CVX_MODEL_PARAMETER_B(...) __VA_OPT__(, CVX_MODEL_PARAMETER(__VA_ARGS__) CVX_MODEL_PARAMETER_A)
#define CVX_MODEL_PARAMETER(type, name) type name

// `n.name, n.name`: a node's fields as the arguments of a call.
#define CVX_MODEL_ARGUMENTS(fields) CVX_MODEL_ARGUMENT_FIRST fields()
#define CVX_MODEL_ARGUMENT_FIRST(...) __VA_OPT__(CVX_MODEL_ARGUMENT(__VA_ARGS__) CVX_MODEL_ARGUMENT_A)
#define CVX_MODEL_ARGUMENT_A(...) __VA_OPT__(, CVX_MODEL_ARGUMENT(__VA_ARGS__) CVX_MODEL_ARGUMENT_B)
#define CVX_MODEL_ARGUMENT_B(...) __VA_OPT__(, CVX_MODEL_ARGUMENT(__VA_ARGS__) CVX_MODEL_ARGUMENT_A)
#define CVX_MODEL_ARGUMENT(type, name) n.name

// `n->name = name;` for each field: a factory's body.
#define CVX_MODEL_STORES(fields) CVX_MODEL_STORE_A fields()
#define CVX_MODEL_STORE_A(...) __VA_OPT__(CVX_MODEL_STORE(__VA_ARGS__) CVX_MODEL_STORE_B)
#define CVX_MODEL_STORE_B(...) __VA_OPT__(CVX_MODEL_STORE(__VA_ARGS__) CVX_MODEL_STORE_A)
#define CVX_MODEL_STORE(type, name) n->name = name;

// `visit("name", n.name);` for each field: the typed field walk.
#define CVX_MODEL_FIELD_CALLS(fields) CVX_MODEL_FIELD_CALL_A fields()
#define CVX_MODEL_FIELD_CALL_A(...) __VA_OPT__(CVX_MODEL_FIELD_CALL(__VA_ARGS__) CVX_MODEL_FIELD_CALL_B)
#define CVX_MODEL_FIELD_CALL_B(...) __VA_OPT__(CVX_MODEL_FIELD_CALL(__VA_ARGS__) CVX_MODEL_FIELD_CALL_A)
#define CVX_MODEL_FIELD_CALL(type, name) visit(#name, n.name);
