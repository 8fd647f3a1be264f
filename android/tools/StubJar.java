import java.io.FileOutputStream;
import java.nio.file.Paths;
import java.util.jar.JarEntry;
import java.util.jar.JarOutputStream;
import org.objectweb.asm.ClassWriter;
import org.objectweb.asm.MethodVisitor;
import org.objectweb.asm.Opcodes;

/**
 * A compile-only platform jar from the API signature file: every public class,
 * method and field, with bodies that only throw. The java.* and javax.* packages
 * are left to the compiler's own platform classes.
 *   java StubJar current.txt out.jar
 */
public final class StubJar {
    public static void main(String[] args) throws Exception {
        ApiModel api = ApiModel.load(Paths.get(args[0]));
        int count = 0;
        try (JarOutputStream jar = new JarOutputStream(new FileOutputStream(args[1]))) {
            for (ApiModel.ApiClass k : api.classes.values()) {
                if (k.name.startsWith("java/") || k.name.startsWith("javax/")) continue;
                jar.putNextEntry(new JarEntry(k.name + ".class"));
                jar.write(classFile(api, k));
                jar.closeEntry();
                count++;
            }
        }
        System.out.println("stub platform jar: " + count + " classes in " + args[1]);
    }

    static byte[] classFile(ApiModel api, ApiModel.ApiClass k) {
        ClassWriter cw = new ClassWriter(0);
        int access = (k.access & (ApiModel.PUBLIC | ApiModel.FINAL | ApiModel.ABSTRACT)) | Opcodes.ACC_SUPER;
        if (k.isInterface()) access = Opcodes.ACC_PUBLIC | Opcodes.ACC_INTERFACE | Opcodes.ACC_ABSTRACT;
        if (k.kind.equals("@interface")) access |= Opcodes.ACC_ANNOTATION;
        if (k.kind.equals("enum")) access |= Opcodes.ACC_ENUM;
        if (k.isInterface()) access &= ~Opcodes.ACC_SUPER;
        String signature = null;
        if (!k.ownTypeParams.isEmpty()) {
            StringBuilder sig = new StringBuilder(api.typeParamSignature(k.ownTypeParams, k.typeVars));
            sig.append('L').append(k.superName).append(';');
            for (String i : k.interfaces) sig.append('L').append(i).append(';');
            signature = sig.toString();
        }
        cw.visit(Opcodes.V1_8, access, k.name, signature, k.superName, k.interfaces.toArray(new String[0]));
        // javac finds nested classes through these entries, in the outer class and the nested one.
        if (k.outer != null) innerClass(cw, api, k);
        for (ApiModel.ApiClass n : api.classes.values())
            if (k.name.equals(n.outer)) innerClass(cw, api, n);
        for (ApiModel.Member f : k.fields.values()) {
            int fa = f.access & (ApiModel.PUBLIC | ApiModel.PROTECTED | ApiModel.STATIC | ApiModel.FINAL
                    | ApiModel.VOLATILE | ApiModel.TRANSIENT);
            Object value = (fa & ApiModel.STATIC) != 0 && (fa & ApiModel.FINAL) != 0 ? constant(f.type, f.value) : null;
            cw.visitField(fa, f.name, f.type, null, value).visitEnd();
        }
        for (ApiModel.Member m : k.methods.values()) {
            int ma = m.access & (ApiModel.PUBLIC | ApiModel.PROTECTED | ApiModel.STATIC | ApiModel.FINAL
                    | ApiModel.ABSTRACT | ApiModel.SYNCHRONIZED);
            MethodVisitor mv = cw.visitMethod(ma, m.name, m.descriptor, m.signature, null);
            if ((ma & ApiModel.ABSTRACT) == 0) {
                mv.visitCode();
                mv.visitTypeInsn(Opcodes.NEW, "java/lang/RuntimeException");
                mv.visitInsn(Opcodes.DUP);
                mv.visitLdcInsn("Stub!");
                mv.visitMethodInsn(Opcodes.INVOKESPECIAL, "java/lang/RuntimeException", "<init>", "(Ljava/lang/String;)V", false);
                mv.visitInsn(Opcodes.ATHROW);
                mv.visitMaxs(3, 64);
            }
            mv.visitEnd();
        }
        cw.visitEnd();
        return cw.toByteArray();
    }

    private static void innerClass(ClassWriter cw, ApiModel api, ApiModel.ApiClass n) {
        int a = n.access & (ApiModel.PUBLIC | ApiModel.PROTECTED | ApiModel.STATIC | ApiModel.FINAL | ApiModel.ABSTRACT);
        if (n.isInterface()) a |= Opcodes.ACC_INTERFACE | Opcodes.ACC_ABSTRACT | Opcodes.ACC_STATIC;
        if (n.kind.equals("enum")) a |= Opcodes.ACC_ENUM | Opcodes.ACC_STATIC;
        cw.visitInnerClass(n.name, n.outer, n.name.substring(n.name.lastIndexOf('$') + 1), a);
    }

    // A compile-time constant as javac inlines it; anything unclear stays a plain field.
    static Object constant(String type, String value) {
        if (value == null) return null;
        try {
            switch (type) {
                case "I": case "S": case "B": return Integer.decode(value);
                case "J": return Long.decode(value.replace("L", ""));
                case "Z": return value.equals("true") ? 1 : 0;
                case "C": return Integer.parseInt(value);
                case "F": return Float.parseFloat(value);
                case "D": return Double.parseDouble(value);
                case "Ljava/lang/String;":
                    if (!value.startsWith("\"") || !value.endsWith("\"")) return null;
                    String s = value.substring(1, value.length() - 1);
                    return s.contains("\\") ? null : s;
                default: return null;
            }
        } catch (NumberFormatException e) {
            return null;
        }
    }
}
