# The address of the program's type-descriptor dictionary, which only the goal unit's object
# names: written by the outside assembler, so that a program can walk the dictionary itself.
        .intel_syntax noprefix
        .text
        .globl _typeDescriptorDictionary@0
_typeDescriptorDictionary@0:
        mov eax, offset _CVXStartOfTypeLibraries
        ret
