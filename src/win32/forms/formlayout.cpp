/*
 * Decodes an extended dialog template from a resource into plain layout structures, without making
 * a window. loadFormLayout finds the bytes and parseFormLayout walks them once from front to back
 * through a Reader. The fields have no index, so they must be read in exactly the stored order,
 * unused ones included. Damaged or missing data ends in an exception, not in a partly filled
 * layout.
 */
#include "win32/forms/formlayout.h"

#include <cstring>
#include <stdexcept>

namespace hoardwright::win32 {

std::optional<std::wstring> ControlLayout::property(const std::wstring& name) const
{
    const auto it = properties.find(name);
    if (it == properties.end())
        return std::nullopt;
    return it->second;
}

namespace {

// Walks the template's words, refusing to read past its end.
class Reader {
public:
    Reader(const void* data, std::size_t size)
        : base_(static_cast<const unsigned char*>(data))
        , size_(size)
    {}

    template <class T>
    T read()
    {
        need(sizeof(T));
        T value;
        // Copied byte by byte, since a field may lie at an address not aligned for its type.
        std::memcpy(&value, base_ + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }

    std::wstring string()
    {
        std::wstring text;
        // The terminating zero is consumed as well, which leaves the position at the next field.
        for (wchar_t c; (c = static_cast<wchar_t>(read<WORD>())) != 0;)
            text += c;
        return text;
    }

    // A string or a number: an empty name, 0xFFFF and a number, or a string.
    std::wstring nameOrNumber(std::wstring (*number)(WORD))
    {
        // Only looked at, not consumed: if it is neither marker, this word is the first character
        // of the string that string() reads.
        const WORD first = peek();
        if (first == 0) {
            read<WORD>();
            return {};
        }
        if (first == 0xFFFF) {
            read<WORD>();
            return number(read<WORD>());
        }
        return string();
    }

    // Rounds the position up to a multiple of n, counted from the template's start: with n = 4, 30
    // becomes 32 and 32 stays. The result may lie past the end; the next read then throws.
    void alignTo(std::size_t n) { at_ = (at_ + n - 1) / n * n; }

    const unsigned char* take(std::size_t n)
    {
        need(n);
        const unsigned char* p = base_ + at_;
        at_ += n;
        return p;
    }

private:
    WORD peek()
    {
        need(sizeof(WORD));
        WORD w;
        std::memcpy(&w, base_ + at_, sizeof w);
        return w;
    }
    void need(std::size_t n) const
    {
        // Checked before the position moves or a byte is touched, so a truncated template cannot
        // cause a read outside the resource.
        if (at_ + n > size_)
            throw std::runtime_error("The form layout resource is damaged");
    }

    const unsigned char* base_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::wstring predefinedClass(WORD atom)
{
    switch (atom) {
    case 0x0080:
        return L"Button";
    case 0x0081:
        return L"Edit";
    case 0x0082:
        return L"Static";
    case 0x0083:
        return L"ListBox";
    case 0x0084:
        return L"ScrollBar";
    case 0x0085:
        return L"ComboBox";
    }
    // An unlisted atom becomes "#" and its decimal number, the form in which Windows accepts an
    // atom as a name.
    return L"#" + std::to_wstring(atom);
}

std::wstring numberText(WORD n)
{
    return L"#" + std::to_wstring(n);
}

// "Name=Value" strings, each ended by a NUL.
std::map<std::wstring, std::wstring> properties(const unsigned char* data, std::size_t size)
{
    std::map<std::wstring, std::wstring> out;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
    std::size_t start = 0;
    while (start < text.size()) {
        // The last entry may lack its NUL and then runs to the end of the block. An entry splits
        // at its first "=", so a value may contain more of them. One without "=" is skipped, and a
        // repeated name keeps its last value.
        std::size_t end = text.find(L'\0', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring entry = text.substr(start, end - start);
        if (const auto eq = entry.find(L'='); eq != std::wstring::npos)
            out[entry.substr(0, eq)] = entry.substr(eq + 1);
        start = end + 1;
    }
    return out;
}

}  // namespace

FormLayout parseFormLayout(const void* data, std::size_t size)
{
    Reader in(data, size);
    // The left operand is evaluated first, so the two words are read in stored order: the version,
    // then the signature of an extended template.
    if (in.read<WORD>() != 1 || in.read<WORD>() != 0xFFFF)
        throw std::runtime_error("The form layout is not an extended dialog template");
    FormLayout form;
    in.read<DWORD>();  // help context
    form.exStyle = in.read<DWORD>();
    form.style = in.read<DWORD>();
    const WORD count = in.read<WORD>();
    in.read<short>();  // the stored left and top are not used: the form is centred
    in.read<short>();
    form.clientSize.cx = in.read<short>();
    form.clientSize.cy = in.read<short>();
    in.nameOrNumber(numberText);  // menu: none
    in.nameOrNumber(numberText);  // window class: the form's own
    form.caption = in.string();
    // The font fields are stored only when the style asks for a font. Reading them without that
    // would shift all that follows.
    if (form.style & (DS_SETFONT | DS_SHELLFONT)) {
        form.fontPoints = in.read<WORD>();
        in.read<WORD>();  // weight
        in.read<BYTE>();  // italic
        in.read<BYTE>();  // character set
        form.fontName = in.string();
    }
    for (WORD i = 0; i < count; ++i) {
        // Controls start on a four-byte boundary, while the strings and data before them can end
        // off one.
        in.alignTo(4);
        ControlLayout c;
        in.read<DWORD>();  // help context
        c.exStyle = in.read<DWORD>();
        c.style = in.read<DWORD>();
        const short x = in.read<short>();
        const short y = in.read<short>();
        const short cx = in.read<short>();
        const short cy = in.read<short>();
        // The template stores a size, the rectangle holds edges: x = 10 and cx = 75 give right =
        // 85.
        c.bounds = {x, y, x + cx, y + cy};
        c.id = static_cast<int>(in.read<DWORD>());
        c.className = in.nameOrNumber(predefinedClass);
        c.text = in.nameOrNumber(numberText);
        // This length is in bytes, not characters; take() moves past the whole block even if
        // properties() finds nothing usable in it.
        const WORD extra = in.read<WORD>();
        if (extra > 0)
            c.properties = properties(in.take(extra), extra);
        form.controls.push_back(std::move(c));
    }
    return form;
}

FormLayout loadFormLayout(HINSTANCE module, const wchar_t* name)
{
    const HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(5));  // RT_DIALOG
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // One check covers a failure of any of the three steps above. The locked bytes belong to the
    // module and need no release.
    if (!data)
        throw std::runtime_error("The form layout resource is missing");
    return parseFormLayout(data, SizeofResource(module, found));
}

}  // namespace hoardwright::win32
