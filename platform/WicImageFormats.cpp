// PNG and JPEG for the Windows build, through the Windows Imaging Component.
//
// Compiled as part of JUCE's juce_graphics unity file on Windows only (cmake/WindowsJuce.cmake),
// in place of JUCE's own loaders, which need libpng and libjpeg. The embedded pictures of the
// window go through juce::ImageCache -> juce::PNGImageFormat as on every other platform, so
// nothing above this file knows which decoder is underneath.

#include <wincodec.h>

namespace juce
{
namespace wic
{
    /** Holds one COM interface and releases it. */
    template <typename Interface>
    class Ref
    {
    public:
        Ref() = default;
        ~Ref() { reset(); }
        Ref (const Ref&) = delete;
        Ref& operator= (const Ref&) = delete;

        Interface* operator->() const noexcept { return object; }
        Interface* get() const noexcept { return object; }
        Interface** put() noexcept { reset(); return &object; }
        explicit operator bool() const noexcept { return object != nullptr; }

        void reset() noexcept
        {
            if (object != nullptr)
                object->Release();

            object = nullptr;
        }

    private:
        Interface* object = nullptr;
    };

    /** COM for the calling thread, for as long as a decode or encode lasts. The window's
        message thread has it already; a console or worker thread may not. */
    class ComScope
    {
    public:
        ComScope() : result (CoInitializeEx (nullptr, COINIT_MULTITHREADED)) {}
        ~ComScope()
        {
            if (SUCCEEDED (result))
                CoUninitialize();
        }

        // RPC_E_CHANGED_MODE: the thread already has COM in the other mode, which serves as well.
        bool usable() const noexcept { return SUCCEEDED (result) || result == RPC_E_CHANGED_MODE; }

    private:
        const HRESULT result;
    };

    bool createFactory (Ref<IWICImagingFactory>& factory)
    {
        return SUCCEEDED (CoCreateInstance (CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IWICImagingFactory, reinterpret_cast<void**> (factory.put())));
    }

    /** Decodes the first frame of a PNG or JPEG stream into a premultiplied ARGB image, the
        layout of juce::Image::ARGB. An invalid image when anything fails. */
    Image decode (InputStream& input)
    {
        MemoryBlock encoded;
        input.readIntoMemoryBlock (encoded);

        if (encoded.getSize() == 0 || encoded.getSize() > 0x7fffffff)
            return {};

        ComScope com;
        Ref<IWICImagingFactory> factory;
        Ref<IWICStream> stream;
        Ref<IWICBitmapDecoder> decoder;
        Ref<IWICBitmapFrameDecode> frame;
        Ref<IWICFormatConverter> converter;
        UINT width = 0, height = 0;

        if (! com.usable() || ! createFactory (factory)
            || FAILED (factory->CreateStream (stream.put()))
            || FAILED (stream->InitializeFromMemory (static_cast<BYTE*> (encoded.getData()), static_cast<DWORD> (encoded.getSize())))
            || FAILED (factory->CreateDecoderFromStream (stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put()))
            || FAILED (decoder->GetFrame (0, frame.put()))
            || FAILED (frame->GetSize (&width, &height))
            || width == 0 || height == 0 || width > 16384 || height > 16384
            || FAILED (factory->CreateFormatConverter (converter.put()))
            || FAILED (converter->Initialize (frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                              nullptr, 0.0, WICBitmapPaletteTypeCustom)))
            return {};

        Image image (Image::ARGB, static_cast<int> (width), static_cast<int> (height), false);
        const Image::BitmapData pixels (image, Image::BitmapData::writeOnly);

        // Row by row: the image's line stride need not be what WIC would pick.
        for (UINT y = 0; y < height; ++y)
        {
            const WICRect row { 0, static_cast<INT> (y), static_cast<INT> (width), 1 };

            if (FAILED (converter->CopyPixels (&row, static_cast<UINT> (pixels.lineStride),
                                               static_cast<UINT> (pixels.lineStride),
                                               pixels.getLinePointer (static_cast<int> (y)))))
                return {};
        }

        return image;
    }

    /** Encodes image into output in the given container format. */
    bool encode (const Image& source, OutputStream& output, const GUID& container, float jpegQuality)
    {
        if (! source.isValid())
            return false;

        const auto image = source.convertedToFormat (Image::ARGB);
        const Image::BitmapData pixels (image, Image::BitmapData::readOnly);
        const auto width = static_cast<UINT> (image.getWidth());
        const auto height = static_cast<UINT> (image.getHeight());

        ComScope com;
        Ref<IWICImagingFactory> factory;
        Ref<IStream> memory;
        Ref<IWICBitmap> bitmap;
        Ref<IWICBitmapEncoder> encoder;
        Ref<IWICBitmapFrameEncode> frame;
        Ref<IPropertyBag2> options;

        if (! com.usable() || ! createFactory (factory)
            || FAILED (CreateStreamOnHGlobal (nullptr, TRUE, memory.put()))
            || FAILED (factory->CreateBitmapFromMemory (width, height, GUID_WICPixelFormat32bppPBGRA,
                                                        static_cast<UINT> (pixels.lineStride),
                                                        static_cast<UINT> (pixels.lineStride) * height,
                                                        pixels.data, bitmap.put()))
            || FAILED (factory->CreateEncoder (container, nullptr, encoder.put()))
            || FAILED (encoder->Initialize (memory.get(), WICBitmapEncoderNoCache))
            || FAILED (encoder->CreateNewFrame (frame.put(), options.put())))
            return false;

        if (jpegQuality >= 0.0f && options)
        {
            PROPBAG2 option {};
            option.pstrName = const_cast<LPOLESTR> (L"ImageQuality");
            VARIANT value;
            VariantInit (&value);
            value.vt = VT_R4;
            value.fltVal = jlimit (0.0f, 1.0f, jpegQuality);
            options->Write (1, &option, &value);
        }

        // The frame picks the nearest format it can store and converts in WriteSource.
        auto format = GUID_WICPixelFormat32bppBGRA;

        if (FAILED (frame->Initialize (options.get())) || FAILED (frame->SetSize (width, height))
            || FAILED (frame->SetPixelFormat (&format)) || FAILED (frame->WriteSource (bitmap.get(), nullptr))
            || FAILED (frame->Commit()) || FAILED (encoder->Commit()))
            return false;

        HGLOBAL block = nullptr;

        if (FAILED (GetHGlobalFromStream (memory.get(), &block)))
            return false;

        STATSTG status {};

        if (FAILED (memory->Stat (&status, STATFLAG_NONAME)))
            return false;

        const auto size = static_cast<size_t> (status.cbSize.QuadPart);
        const auto* data = GlobalLock (block);

        if (data == nullptr)
            return false;

        const auto written = output.write (data, size);
        GlobalUnlock (block);
        return written;
    }
} // namespace wic

//==============================================================================
PNGImageFormat::PNGImageFormat() {}
PNGImageFormat::~PNGImageFormat() {}

String PNGImageFormat::getFormatName()                   { return "PNG"; }
bool PNGImageFormat::usesFileExtension (const File& f)   { return f.hasFileExtension ("png"); }

bool PNGImageFormat::canUnderstand (InputStream& in)
{
    uint8 header[8] {};
    static const uint8 signature[8] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    return in.read (header, 8) == 8 && std::memcmp (header, signature, 8) == 0;
}

Image PNGImageFormat::decodeImage (InputStream& in)
{
    return wic::decode (in);
}

bool PNGImageFormat::writeImageToStream (const Image& image, OutputStream& out)
{
    return wic::encode (image, out, GUID_ContainerFormatPng, -1.0f);
}

//==============================================================================
JPEGImageFormat::JPEGImageFormat() : quality (-1.0f) {}
JPEGImageFormat::~JPEGImageFormat() {}

void JPEGImageFormat::setQuality (const float newQuality)  { quality = newQuality; }

String JPEGImageFormat::getFormatName()                   { return "JPEG"; }
bool JPEGImageFormat::usesFileExtension (const File& f)   { return f.hasFileExtension ("jpeg;jpg"); }

bool JPEGImageFormat::canUnderstand (InputStream& in)
{
    uint8 header[3] {};
    return in.read (header, 3) == 3 && header[0] == 0xff && header[1] == 0xd8 && header[2] == 0xff;
}

Image JPEGImageFormat::decodeImage (InputStream& in)
{
    return wic::decode (in);
}

bool JPEGImageFormat::writeImageToStream (const Image& image, OutputStream& out)
{
    return wic::encode (image, out, GUID_ContainerFormatJpeg, quality < 0.0f ? 0.85f : quality);
}
} // namespace juce
