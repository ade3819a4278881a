# The number that a text of the form w<decimal digits> spells, read from the text's UTF-16 code
# units up to its NUL; 0xFFFFFFFF when the text has another form. Written by the outside
# assembler, so that a program checks its laid texts without the compiler's own string code.
        .intel_syntax noprefix
        .text
        .globl _textNumber@4
_textNumber@4:
        mov edx, [esp + 4]
        or eax, -1
        cmp word ptr [edx], 0x77        # 'w'
        jne 3f
        cmp word ptr [edx + 2], 0       # no digits
        je 3f
        xor eax, eax
        add edx, 2
1:      movzx ecx, word ptr [edx]
        test ecx, ecx
        jz 3f
        sub ecx, 0x30
        cmp ecx, 9
        ja 2f
        imul eax, eax, 10
        add eax, ecx
        add edx, 2
        jmp 1b
2:      or eax, -1
3:      ret 4
